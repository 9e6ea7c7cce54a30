#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files named by what the user typed or a file carried in: only a regular file is ever read. A FIFO holds whoever
// opens or reads it until something writes into it, and a device such as /dev/zero never ends. The kind is checked
// before the file is opened, so that no device is opened at all, and again on the opened descriptor, so that nothing
// put under the name in between is read; the open never waits.
class RegularFile
{
public:
    // The whole file; nullopt, with the reason in *error, when it cannot be read or is no regular file.
    static std::optional<QByteArray> read(const QString &path, QString *error);
    // Whether read() would open the file; the reason in *error when not.
    static bool isReadable(const QString &path, QString *error);
    // What the path leads to when that is no regular file ("a FIFO", "a device"...); empty for a regular file, and
    // for a path that leads to nothing or cannot be looked at. Opens nothing.
    static QString otherKind(const QString &path);
};
