#pragma once

#include <QString>

// The page a connection test uploads: the resource "test-connection" of type "html".
class TestConnectionPage
{
public:
    // Writes the page to a new rw-r--r-- file in the process's temporary folder and returns its path, so that a
    // transport can send it like any other file; empty when it cannot be written. The caller removes it.
    static QString writeToTemporaryFile();

    // The test's report once the page is on the server and its link on the clipboard.
    static inline const QString uploadedText =
        QStringLiteral("Ferrywing was successfully able to upload the test file. An URL has been copied to your "
                       "clipboard. Please make sure you can access the file by opening the URL.");
    // The error when writeToTemporaryFile() fails.
    static inline const QString unwritableText =
        QStringLiteral("The test page could not be written to a temporary file.");
};
