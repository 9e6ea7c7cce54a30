/*
 * Decides whether a connection record carries what its type needs before anything is sent. A
 * per-type table names the fields that must be non-empty and says whether a secret is also needed.
 * When the record alone settles the answer, it is queued on the event loop. Otherwise the secret
 * is looked up in the keychain under the connection's key and the kind its type uses. Either way
 * the callback runs later, never inside check.
 */
#include "upload/CredentialCheck.h"

#include "core/ConnectionFields.h"
#include "core/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "upload/QVTransportRegistry.h"

#include <QCoreApplication>
#include <QStringList>

#include <map>
#include <optional>

namespace {

// One type's needs: every field must be a non-empty string, and needsSecret also asks the
// keychain.
struct Requirement
{
    QStringList fields;
    bool needsSecret = true;
};

// The SSH password is not required: key files may stand in for it.
const std::map<QString, Requirement> &requirements()
{
    namespace Type = ConnectionFields::Type;
    using namespace ConnectionFields::Field;
    // Built once on first use. A type that is not listed counts as Present without any check.
    static const std::map<QString, Requirement> table{
        {Type::scp, {{hostname, username, savePath, url}, false}},
        {Type::s3, {{s3Bucket, s3AccessKey}}},
        {Type::customS3, {{s3Bucket, s3AccessKey, customS3Server}}},
        {Type::rackspace, {{rackspaceContainer, rackspaceUsername}}},
        {Type::b2, {{b2AccountId, b2BucketId, b2BucketName}}},
        {Type::azure, {{azureStorageAccount, azureContainer}}},
    };
    return table;
}

// A field that is absent from the map reads as an empty string, so a missing field and an empty
// one both fail.
bool hasFields(const QVariantMap &connection, const QStringList &fields)
{
    for (const QString &field : fields) {
        if (connection.value(field).toString().isEmpty())
            return false;
    }
    return true;
}

// The answer when the record alone decides it; none when the secret in the keychain does.
std::optional<CredentialCheck::Result> resultWithoutSecret(const QVariantMap &connection)
{
    using Status = CredentialCheck::Status;
    // An empty record gives the default Result, which is Missing.
    if (connection.isEmpty())
        return CredentialCheck::Result{};
    // A record without uploadMethod is typed scp, so it needs hostname, username, savePath and url
    // but no secret.
    const auto found = requirements().find(QVTransportRegistry::connectionType(connection));
    if (found == requirements().end())
        return CredentialCheck::Result{Status::Present, {}};
    const Requirement &requirement = found->second;
    if (!hasFields(connection, requirement.fields))
        return CredentialCheck::Result{};
    if (!requirement.needsSecret)
        return CredentialCheck::Result{Status::Present, {}};
    // The fields are complete, so only the secret in the keychain can decide.
    return std::nullopt;
}

}

void CredentialCheck::check(const QVariantMap &connection, Checked checked, QObject *context)
{
    if (const std::optional<Result> result = resultWithoutSecret(connection)) {
        // Later all the same, as the keyring's answer would come: the caller's handler returns first.
        QMetaObject::invokeMethod(
            context ? context : QCoreApplication::instance(), [checked = std::move(checked), result = *result] {
                checked(result);
            }, Qt::QueuedConnection);
        return;
    }
    // The secret's kind depends on the type, and the account joins it with the record's key, so
    // each connection keeps its own secret of each kind.
    const QString kind = ConnectionKeychain::secretKind(QVTransportRegistry::connectionType(connection));
    Keychain::shared().password(
        ConnectionKeychain::service(), ConnectionKeychain::account(connection.value(CoreStrings::key).toString(), kind),
        [checked = std::move(checked)](const KeychainResult &secret) {
            // A keychain error is kept apart from a missing secret so the caller can show its
            // text. A secret that was found but is empty counts as Missing.
            if (secret.status == KeychainResult::Status::Error)
                checked({Status::KeychainUnavailable, secret.error});
            else
                checked({secret.ok() && !secret.secret.isEmpty() ? Status::Present : Status::Missing, {}});
        },
        context);
}

// Returns the keychain's result directly rather than through a callback.
KeychainResult CredentialCheck::readSecret(const QString &connectionKey, const QString &kind)
{
    return Keychain::shared().password(ConnectionKeychain::service(), ConnectionKeychain::account(connectionKey, kind));
}
