#include "upload/CredentialCheck.h"

#include "core/ConnectionFields.h"
#include "core/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "upload/QVTransportRegistry.h"

#include <QStringList>

#include <map>

namespace {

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

bool hasFields(const QVariantMap &connection, const QStringList &fields)
{
    for (const QString &field : fields) {
        if (connection.value(field).toString().isEmpty())
            return false;
    }
    return true;
}

}

CredentialCheck::Result CredentialCheck::check(const QVariantMap &connection)
{
    if (connection.isEmpty())
        return {};
    const QString type = QVTransportRegistry::connectionType(connection);
    const auto found = requirements().find(type);
    if (found == requirements().end())
        return {Status::Present, {}};
    const Requirement &requirement = found->second;
    if (!hasFields(connection, requirement.fields))
        return {};
    if (!requirement.needsSecret)
        return {Status::Present, {}};

    const KeychainResult secret =
        readSecret(connection.value(CoreStrings::key).toString(), ConnectionKeychain::secretKind(type));
    if (secret.status == KeychainResult::Status::Error)
        return {Status::KeychainUnavailable, secret.error};
    return {secret.ok() && !secret.secret.isEmpty() ? Status::Present : Status::Missing, {}};
}

KeychainResult CredentialCheck::readSecret(const QString &connectionKey, const QString &kind)
{
    return Keychain::shared().password(ConnectionKeychain::service(), ConnectionKeychain::account(connectionKey, kind));
}
