#include "settings/connections/ConnectionRecordSecrets.h"

#include "core/connections/ConnectionKeychain.h"
#include "platform/desktop/Alert.h"
#include "platform/security/Keychain.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QPointer>
#include <QStringList>

namespace Text = SettingsStrings::Text;

namespace {

// The keychain has logged the failure already; the user gets its explanation of what to install or unlock.
bool reportFailure(const KeychainResult &result, const QString &title)
{
    if (result.status != KeychainResult::Status::Error)
        return true;
    Alert::show({title, result.error});
    return false;
}

QString secretOf(const KeychainResult &result)
{
    reportFailure(result, Text::keychainReadFailed);
    return result.ok() ? result.secret : QString();
}

// Every account a connection may own: the secret of each kind, since the type tabs change a connection's type, and
// what the sign-ins keep.
QStringList ownedAccounts(const QString &connectionKey)
{
    QStringList accounts;
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (!descriptor.secretKind.isEmpty())
            accounts << ConnectionKeychain::account(connectionKey, descriptor.secretKind);
        if (descriptor.signInAccounts)
            accounts << descriptor.signInAccounts(connectionKey);
    }
    accounts.removeDuplicates();
    return accounts;
}

// A keyring that fails once fails for every item, each after its own time limit: stop at the first.
void removeEach(QStringList accounts)
{
    if (accounts.isEmpty())
        return;
    const QString account = accounts.takeFirst();
    Keychain::shared().deletePassword(ConnectionKeychain::service(), account,
                                      [accounts = std::move(accounts)](const KeychainResult &result) {
                                          if (reportFailure(result, Text::keychainDeleteFailed))
                                              removeEach(accounts);
                                      });
}

}

QString ConnectionRecordSecrets::read(const QString &connectionKey, const QString &kind)
{
    return secretOf(
        Keychain::shared().password(ConnectionKeychain::service(), ConnectionKeychain::account(connectionKey, kind)));
}

void ConnectionRecordSecrets::read(const QString &connectionKey, const QString &kind, Read read, QObject *context)
{
    Keychain::shared().password(
        ConnectionKeychain::service(), ConnectionKeychain::account(connectionKey, kind),
        [read = std::move(read)](const KeychainResult &result) { read(secretOf(result)); }, context);
}

void ConnectionRecordSecrets::write(const QString &connectionKey, const QString &kind, const QString &secret,
                                    Written written, QObject *context)
{
    const QString name = ConnectionKeychain::account(connectionKey, kind);
    // The alert shows whoever asked; only the answer to the asker dies with its context.
    auto report = [written = std::move(written), guard = QPointer(context),
                   guarded = context != nullptr](const KeychainResult &result) {
        const bool ok = reportFailure(result, Text::keychainWriteFailed);
        if (written && (!guarded || guard))
            written(ok);
    };
    if (secret.isEmpty())
        Keychain::shared().deletePassword(ConnectionKeychain::service(), name, std::move(report));
    else
        Keychain::shared().setPassword(ConnectionKeychain::service(), name, secret, std::move(report));
}

void ConnectionRecordSecrets::removeAll(const QString &connectionKey)
{
    removeEach(ownedAccounts(connectionKey));
}
