#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// A new file in a folder where the name may meanwhile have been taken, by a link for example: it is made only when
// the name is free (never through a link), and its mode is set on the file made, never on whatever the name leads to.
class ExclusiveFile
{
public:
    // Writes the file whole with these permissions; the error, empty on success. A file that could not be written
    // whole is removed.
    static QString write(const QString &path, const QByteArray &contents, QFileDevice::Permissions permissions);
};
