#include "settings/ConnectionRecordSecrets.h"

#include "core/ConnectionKeychain.h"
#include "platform/Alert.h"
#include "platform/Keychain.h"
#include "settings/SettingsStrings.h"

#include <QStringList>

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

// Every account a connection may own: each secret kind and the Google Drive sign-in.
QStringList ownedAccounts(const QString &connectionKey)
{
    QStringList accounts;
    for (const QString &kind : {SecretKind::scp, SecretKind::s3, SecretKind::rackspace, SecretKind::azure,
                                SecretKind::b2, SecretKind::fwcloudSecretKey, SecretKind::fwcloudSessionToken})
        accounts << ConnectionKeychain::account(connectionKey, kind);
    accounts << ConnectionKeychain::googleDriveAccount(connectionKey);
    return accounts;
}

}

QString ConnectionRecordSecrets::read(const QString &connectionKey, const QString &kind)
{
    const QString name = ConnectionKeychain::account(connectionKey, kind);
    const KeychainResult result = Keychain::shared().password(ConnectionKeychain::service(), name);
    reportFailure(result, Text::keychainReadFailed);
    return result.ok() ? result.secret : QString();
}

bool ConnectionRecordSecrets::write(const QString &connectionKey, const QString &kind, const QString &secret)
{
    const QString name = ConnectionKeychain::account(connectionKey, kind);
    Keychain &keychain = Keychain::shared();
    const KeychainResult result = secret.isEmpty() ? keychain.deletePassword(ConnectionKeychain::service(), name)
                                                   : keychain.setPassword(ConnectionKeychain::service(), name, secret);
    return reportFailure(result, Text::keychainWriteFailed);
}

bool ConnectionRecordSecrets::removeAll(const QString &connectionKey)
{
    for (const QString &name : ownedAccounts(connectionKey)) {
        // A keyring that fails once fails for every item, each after its own time limit: stop at the first.
        const KeychainResult result = Keychain::shared().deletePassword(ConnectionKeychain::service(), name);
        if (!reportFailure(result, Text::keychainDeleteFailed))
            return false;
    }
    return true;
}
