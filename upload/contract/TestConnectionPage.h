#pragma once

#include <QString>

// The file a connection test uploads: the resource "test-connection" of type "html", or of type "png" for services
// that show files through pages of their own.
class TestConnectionPage
{
public:
    static inline const QString page = QStringLiteral("html");
    static inline const QString image = QStringLiteral("png");
    // The image's name on the service.
    static inline const QString imageName = QStringLiteral("test-connection.png");

    // Writes the resource of that type to a new rw-r--r-- file in the process's temporary folder and returns its
    // path, so that a transport can send it like any other file; empty when it cannot be written. The caller
    // removes it.
    static QString writeToTemporaryFile(const QString &type = page);

    // The test's report once the page is on the server and its link on the clipboard.
    static inline const QString uploadedText =
        QStringLiteral("Ferrywing was successfully able to upload the test file. An URL has been copied to your "
                       "clipboard. Please make sure you can access the file by opening the URL.");
    // The error when writeToTemporaryFile() fails.
    static inline const QString unwritableText =
        QStringLiteral("The test page could not be written to a temporary file.");
};
