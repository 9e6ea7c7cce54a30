/*
 * Decides whether a connection has its credentials in two steps. The record and its type's
 * descriptor settle most cases at once, and only a type that requires a secret reaches the
 * keychain. In both cases the answer arrives only after check has returned.
 */
#include "upload/contract/CredentialCheck.h"

#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QCoreApplication>
#include <QStringList>

#include <optional>

namespace {

bool hasFields(const QVariantMap &connection, const QStringList &fields)
{
    for (const QString &field : fields) {
        // A field that is absent, or whose value converts to empty text, counts as missing; an
        // empty list of fields passes.
        if (connection.value(field).toString().isEmpty())
            return false;
    }
    return true;
}

// The answer when the record alone decides it; none when the secret in the keychain does.
std::optional<CredentialCheck::Result> resultWithoutSecret(const QVariantMap &connection)
{
    using Status = CredentialCheck::Status;
    // Result{} means Missing, so an empty record and a record lacking a required field both answer
    // without touching the keychain.
    if (connection.isEmpty())
        return CredentialCheck::Result{};
    const ConnectorDescriptor connector =
        ConnectorRegistry::shared().descriptor(ConnectorRegistry::connectionType(connection));
    if (!hasFields(connection, connector.requiredFields))
        return CredentialCheck::Result{};
    if (!connector.secretRequired)
        return CredentialCheck::Result{Status::Present, {}};
    // Only a type with secretRequired and all its fields filled gets here, and the keychain
    // decides.
    return std::nullopt;
}

}

void CredentialCheck::check(const QVariantMap &connection, Checked checked, QObject *context)
{
    if (const std::optional<Result> result = resultWithoutSecret(connection)) {
        // Later all the same, as the keyring's answer would come: the caller's handler returns first.
        QMetaObject::invokeMethod(
            context ? context : QCoreApplication::instance(),
            [checked = std::move(checked), result = *result] { checked(result); }, Qt::QueuedConnection);
        return;
    }
    const QString kind =
        ConnectorRegistry::shared().descriptor(ConnectorRegistry::connectionType(connection)).secretKind;
    Keychain::shared().password(
        ConnectionKeychain::service(), ConnectionKeychain::account(connection.value(CoreStrings::key).toString(), kind),
        [checked = std::move(checked)](const KeychainResult &secret) {
            // A keychain error is reported on its own so the caller can show what to install or
            // unlock. A read that succeeds with an empty secret counts as Missing, the same as
            // having no secret.
            if (secret.status == KeychainResult::Status::Error)
                checked({Status::KeychainUnavailable, secret.error});
            else
                checked({secret.ok() && !secret.secret.isEmpty() ? Status::Present : Status::Missing, {}});
        },
        context);
}

KeychainResult CredentialCheck::readSecret(const QString &connectionKey, const QString &kind)
{
    return Keychain::shared().password(ConnectionKeychain::service(), ConnectionKeychain::account(connectionKey, kind));
}
