// Writes one Azure connection, made active, into the settings file of a Ferrywing installation that has not yet
// started, with a shared access signature of the account in the keychain and the Blob service's host suffix pointed
// at the test peer; prints the signature, for requests of the script's own.
//   tray_e2e_azure_settings SETTINGS_FILE ACCOUNT ACCOUNT_KEY CONTAINER HOST_SUFFIX

#include "connectors/azure/AzureFields.h"
#include "connectors/azure/AzureHosts.h"
#include "connectors/azure/AzureSettings.h"
#include "connectors/azure/AzureConnector.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/security/Keychain.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/AzureSas.h"
#include "tests/tray-end-to-end/ActiveConnectionSettings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 5) {
        std::fputs("usage: tray_e2e_azure_settings SETTINGS_FILE ACCOUNT ACCOUNT_KEY CONTAINER HOST_SUFFIX\n", stderr);
        return 2;
    }
    const QString sas =
        AzureSas::accountSas(arguments.at(1), arguments.at(2), QDateTime::currentDateTimeUtc().addSecs(4 * 3600));
    const QString key = ConnectionStore::UUIDString();
    const KeychainResult stored = Keychain::shared().setPassword(
        ConnectionKeychain::service(), ConnectionKeychain::account(key, AzureConnector::secretKind), sas);
    if (!stored.ok()) {
        std::fprintf(stderr, "the keychain refused the signature: %s\n", qPrintable(stored.error));
        return 1;
    }
    const QVariantMap connection{
        {CoreStrings::name, QStringLiteral("Test container")},
        {CoreStrings::uploadMethod, AzureFields::type},
        {AzureFields::storageAccount, arguments.at(1)},
        {AzureFields::container, arguments.at(3)},
    };
    UserDefaults defaults(arguments.at(0));
    ActiveConnectionSettings::write(defaults, key, connection);
    defaults.setObject(AzureSettings::azureBlobHostSuffix.key, arguments.at(4));
    std::printf("%s\n", qPrintable(sas));
    return defaults.synchronize() ? 0 : 1;
}
