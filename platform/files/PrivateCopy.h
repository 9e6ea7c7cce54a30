#pragma once

#include <QString>

// A private copy of a file in a folder where another program may swap the file for a link between a look at its name
// and its use. The file is opened once, never through a link, and copied from that descriptor only when it is a
// regular file of this user with the size expected.
class PrivateCopy
{
public:
    struct Result
    {
        QString path;   // the copy; empty when none was made
        QString error;  // why not, for the log
    };

    // Copies into a fresh 0700 folder inside `folder`, under the file's own name and with its modification time.
    static Result make(const QString &path, qint64 expectedSize, const QString &folder);
};
