#include "settings/ConnectionRecordSecrets.h"

#include "platform/Alert.h"
#include "platform/Keychain.h"
#include "settings/SettingsStrings.h"

namespace Secret = SettingsStrings::Secret;
namespace Text = SettingsStrings::Text;

namespace {

// The keychain has logged the failure already; the user gets its explanation of what to install or unlock.
bool reportFailure(const KeychainResult &result, const QString &title)
{
    if (result.status != KeychainResult::Status::Error)
        return true;
    Alert::run({title, result.error});
    return false;
}

}

QString ConnectionRecordSecrets::account(const QString &connectionKey, const QString &kind)
{
    return Secret::accountFormat.arg(connectionKey, kind);
}

QStringList ConnectionRecordSecrets::ownedAccounts(const QString &connectionKey)
{
    QStringList accounts;
    for (const QString &kind : {Secret::scp, Secret::s3, Secret::rackspace, Secret::azure, Secret::b2,
                                Secret::fwcloudSecretKey, Secret::fwcloudSessionToken})
        accounts << account(connectionKey, kind);
    accounts << Secret::googleDrivePrefix + connectionKey;
    return accounts;
}

QString ConnectionRecordSecrets::read(const QString &connectionKey, const QString &kind)
{
    const QString name = account(connectionKey, kind);
    const KeychainResult result = Keychain::shared().password(Secret::service, name);
    reportFailure(result, Text::keychainReadFailed);
    return result.ok() ? result.secret : QString();
}

bool ConnectionRecordSecrets::write(const QString &connectionKey, const QString &kind, const QString &secret)
{
    const QString name = account(connectionKey, kind);
    Keychain &keychain = Keychain::shared();
    const KeychainResult result = secret.isEmpty() ? keychain.deletePassword(Secret::service, name)
                                                   : keychain.setPassword(Secret::service, name, secret);
    return reportFailure(result, Text::keychainWriteFailed);
}

bool ConnectionRecordSecrets::removeAll(const QString &connectionKey)
{
    for (const QString &name : ownedAccounts(connectionKey)) {
        // A keyring that fails once fails for every item, each after its own time limit: stop at the first.
        if (!reportFailure(Keychain::shared().deletePassword(Secret::service, name), Text::keychainDeleteFailed))
            return false;
    }
    return true;
}
