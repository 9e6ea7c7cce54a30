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
    // A folder for this user's secrets, made for them alone when missing. False, with the reason in *error, when the
    // name holds a link, anything but a folder, or a folder of another account: whoever owns the folder can swap the
    // files in it. A folder of this user that others may open becomes private.
    static bool makeFolder(const QString &path, QString *error);
    // The one way the program replaces a file it keeps: written whole and synced to disk, then put in place, readable
    // by its user alone; a link found at the path is replaced, its target left alone. False, with the reason in
    // *error, when any step failed (a full disk among them): the file as it was then stays.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Removes the temporary files of writes into folder that never reached their rename (the process was killed
    // in between): those named as write() names them and untouched for longer than any write takes, so that a
    // write another process has in hand is left alone.
    static void removeLeftovers(const QString &folder);
};
