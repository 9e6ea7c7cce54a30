#pragma once

#include <QByteArray>
#include <QString>

// Files and folders that only their owner may read: uploads in waiting, screenshots, clipboard contents,
// thumbnails, logs and settings are nobody else's business on a shared machine.
class PrivateFiles
{
public:
    // From now on every file and folder this process makes is its user's alone (umask 077). Called first thing
    // in main(), before any thread starts.
    static void restrictNewFiles();
    // Takes every access away from group and others on an existing file or folder, made when that was not yet so.
    static void restrict(const QString &path);
    // Writes the file whole or not at all, readable by its user alone; false, with the reason in *error, when the
    // disk refused it (the file as it was then stays).
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};
