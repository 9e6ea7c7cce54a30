// Writes one SSH connection, made active, into the settings file of a Ferrywing installation that has not yet
// started, the way the preferences would store it: an encrypted "connections" map. Prints the connection's key.
// Empty key files choose none; a typed key path goes into "Private key path", and a key given is the connection's.
//   tray_e2e_settings SETTINGS_FILE HOST USER SAVE_PATH URL PUBLIC_KEY PRIVATE_KEY [TYPED_KEY_PATH [KEY]]

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/plist/UserDefaults.h"
#include "tests/tray-end-to-end/ActiveConnectionSettings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 7 || arguments.size() > 9) {
        std::fputs("usage: tray_e2e_settings SETTINGS_FILE HOST USER SAVE_PATH URL PUBLIC_KEY PRIVATE_KEY "
                   "[TYPED_KEY_PATH [KEY]]\n",
                   stderr);
        return 2;
    }
    QVariantMap connection{
        {CoreStrings::name, QStringLiteral("Test server")}, {CoreStrings::uploadMethod, QStringLiteral("scp")},
        {QStringLiteral("hostname"), arguments.at(1)},      {QStringLiteral("username"), arguments.at(2)},
        {QStringLiteral("savePath"), arguments.at(3)},      {QStringLiteral("url"), arguments.at(4)},
        {QStringLiteral("keyPath"), arguments.value(7)},
    };
    for (const auto &[field, path] :
         {std::pair{"publicKeyBookmark", arguments.at(5)}, {"privateKeyBookmark", arguments.at(6)}}) {
        if (!path.isEmpty())
            connection.insert(QLatin1String(field), path.toUtf8());
    }
    UserDefaults defaults(arguments.at(0));
    const QString key = arguments.size() > 8 ? arguments.at(8) : ConnectionStore::UUIDString();
    ActiveConnectionSettings::write(defaults, key, connection);
    std::printf("%s\n", qPrintable(key));
    return defaults.synchronize() ? 0 : 1;
}
