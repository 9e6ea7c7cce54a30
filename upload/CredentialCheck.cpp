#include "upload/CredentialCheck.h"

#include "core/CoreStrings.h"
#include "upload/QVTransportRegistry.h"
#include "upload/UploadStrings.h"

#include <QStringList>

#include <map>

namespace {

struct Requirement
{
    QStringList fields;
    QString secretKind;  // empty: no secret needed
};

// The SSH password is not required: key files may stand in for it.
const std::map<QString, Requirement> &requirements()
{
    using namespace UploadStrings;
    static const std::map<QString, Requirement> table{
        {typeScp, {{hostname, username, savePath, url}, {}}},
        {typeS3, {{s3Bucket, s3AccessKey}, typeS3}},
        {typeCustomS3, {{s3Bucket, s3AccessKey, customs3Server}, typeS3}},
        {typeRackspace, {{rackspaceContainer, rackspaceUsername}, typeRackspace}},
        {typeB2, {{b2AccountId, b2BucketId, b2BucketName}, typeB2}},
        {typeAzure, {{azureStorageAccount, azureContainer}, typeAzure}},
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
    const auto found = requirements().find(QVTransportRegistry::connectionType(connection));
    if (found == requirements().end())
        return {Status::Present, {}};
    const Requirement &requirement = found->second;
    if (!hasFields(connection, requirement.fields))
        return {};
    if (requirement.secretKind.isEmpty())
        return {Status::Present, {}};

    const KeychainResult secret = readSecret(connection.value(CoreStrings::key).toString(), requirement.secretKind);
    if (secret.status == KeychainResult::Status::Error)
        return {Status::KeychainUnavailable, secret.error};
    return {secret.ok() && !secret.secret.isEmpty() ? Status::Present : Status::Missing, {}};
}

KeychainResult CredentialCheck::readSecret(const QString &connectionKey, const QString &kind)
{
    return Keychain::shared().password(UploadStrings::keychainService, secretAccount(connectionKey, kind));
}

QString CredentialCheck::secretAccount(const QString &connectionKey, const QString &kind)
{
    return QStringLiteral("connection-%1-%2").arg(connectionKey, kind);
}
