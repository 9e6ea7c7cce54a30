#pragma once

#include <QByteArray>
#include <QString>

// Files the tests lay out for the code under test.
class TestFiles
{
public:
    // Writes the file, making the folders on its path first; false when it cannot be written.
    static bool write(const QString &path, const QByteArray &content);
    // The permission bits (07777) of the file or folder itself, a link not followed; 0 when there is none.
    static unsigned mode(const QString &path);
};
