#pragma once

#include <QByteArray>
#include <QString>

// Files the tests lay out for the code under test.
class TestFiles
{
public:
    // Writes the file, making the folders on its path first; false when it cannot be written.
    static bool write(const QString &path, const QByteArray &content);
};
