#pragma once

#include <QString>

// The per-user folders of the application, created on first use, for this user alone (0700).
class FileLocations
{
public:
    // $XDG_DATA_HOME/<application name>/ with exactly one trailing "/"; empty when it cannot be created.
    static QString applicationSupportDirectory();
    // $XDG_STATE_HOME/<application name>/logs/
    static QString logDirectory();
    // $XDG_CONFIG_HOME/<application name>/
    static QString configDirectory();
    // A private 0700 folder of this process with a trailing "/", never the shared /tmp itself; removed at exit,
    // and made at the first call, which also removes those that ended runs of the program left behind.
    static QString temporaryDirectory();

    // A path as the user types it, "~" alone or before "/" standing for the home folder.
    static QString withHome(const QString &typed);

    // QCoreApplication's application name, or the executable's name when none is set.
    static QString applicationName();
};
