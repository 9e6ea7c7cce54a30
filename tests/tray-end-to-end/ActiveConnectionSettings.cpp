/*
 * Writes one connection as the only and active entry through a ConnectionStore over the given
 * defaults, then sets three first-start flags to true.
 */
#include "tests/tray-end-to-end/ActiveConnectionSettings.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

void ActiveConnectionSettings::write(UserDefaults &defaults, const QString &key, QVariantMap connection)
{
    SecureDefaults settings(defaults);
    // The secret is in place before the store is built and saves, so the encrypted connections map
    // is written with it.
    settings.setSecret(settings.configuredSecret());
    // The record carries its own key, the same one it is stored and activated under.
    connection.insert(CoreStrings::key, key);
    ConnectionStore store(settings);
    store.saveConnections({{key, connection}});
    store.setActiveConnection(key);
    settings.setValue(CoreSettings::multipleConnectionsImport, true);
    settings.setValue(CoreSettings::welcomeWindowSeen, true);
    settings.setValue(CoreSettings::welcomeFerrywing4Seen, true);
}
