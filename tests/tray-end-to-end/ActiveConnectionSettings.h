#pragma once

#include <QString>
#include <QVariantMap>

class UserDefaults;

// The settings of a Ferrywing installation that has not yet started, as the preferences would store them.
class ActiveConnectionSettings
{
public:
    // Stores connection under key as the only connection, in the encrypted "connections" map, and makes it active;
    // marks the first start as done, so that launching keeps it.
    static void write(UserDefaults &defaults, const QString &key, QVariantMap connection);
};
