// Reads and writes the settings file of a Ferrywing installation for the preferences' end-to-end run.
//   prefs_e2e_settings SETTINGS_FILE shorten ADDRESS   links shortened, neither the product's nor a custom shortener
//                                                      chosen, the product's shortener at ADDRESS; prints the key
//                                                      its requests are signed with
//   prefs_e2e_settings SETTINGS_FILE field NAME        prints the field NAME of every connection, one a line

#include "core/connections/ConnectionStore.h"
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadSettings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 3 || (arguments.at(1) != "shorten" && arguments.at(1) != "field")) {
        std::fputs("usage: prefs_e2e_settings SETTINGS_FILE shorten ADDRESS | field NAME\n", stderr);
        return 2;
    }
    UserDefaults defaults(arguments.at(0));
    SecureDefaults settings(defaults);
    settings.setSecret(settings.configuredSecret());
    if (arguments.at(1) == "field") {
        for (const QVariant &connection : ConnectionStore(settings).getConnections())
            std::printf("%s\n", qPrintable(connection.toMap().value(arguments.at(2)).toString()));
        return 0;
    }
    // A first start would greet the user first.
    settings.setValue(CoreSettings::welcomeWindowSeen, true);
    settings.setValue(CoreSettings::welcomeFerrywing4Seen, true);
    settings.setValue(UploadSettings::shortener, true);
    settings.setValue(UploadSettings::shortenerFerwy, false);
    settings.setValue(UploadSettings::shortenerCustom, false);
    settings.setValue(UploadSettings::shortenerFerwyAddress, arguments.at(2));
    std::printf("%s\n", qPrintable(settings.value(UploadSettings::productRequestKey)));
    return defaults.synchronize() ? 0 : 1;
}
