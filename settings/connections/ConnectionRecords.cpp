#include "settings/connections/ConnectionRecords.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Log.h"
#include "settings/connections/ConnectionRecordRegions.h"
#include "settings/connections/ConnectionRecordSecrets.h"
#include "settings/connections/ConnectionRecordValidator.h"
#include "settings/SettingsStrings.h"
#include "upload/ConnectorRegistry.h"

#include <QHash>

namespace Type = ConnectionFields::Type;
namespace Field = ConnectionFields::Field;
using Scope = ConnectionRecordValidator::Scope;

namespace {

void writeSshFields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::hostname, form.hostname);
    record.setString(Field::username, form.username);
    record.setString(Field::keyPath, form.keyPath);
    record.setString(Field::savePath, form.savePath);
    record.setString(Field::url, form.url);
}

bool pathStyle(const QString &type, const ConnectionForm &form)
{
    if (type == Type::s3)
        return form.s3_pathStyle;
    if (type == Type::customS3)
        return form.customS3_pathStyle;
    return false;
}

void writeS3Fields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::s3Bucket, form.s3_bucket);
    record.setString(Field::s3AccessKey, form.s3_access_key);
    record.setString(Field::s3Alias, form.s3_alias);
    record.setFlag(Field::s3Ssl, form.s3_ssl);
    record.setFlag(Field::s3ReducedRedundancy, form.s3_reducedRedundancy);
    record.setFlag(Field::s3PathStyle, pathStyle(record.type(), form));
    const auto region =
        ConnectionRecordRegions::constantAt(ConnectionRecordRegions::regionComboBoxData(), form.regionComboBox);
    record.setString(Field::s3Region, region.value_or(""));
}

void writeRackspaceFields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::rackspaceContainer, form.rackspace_container);
    record.setString(Field::rackspaceUsername, form.rackspace_username);
    record.setString(Field::rackspaceAlias, form.rackspace_alias);
    const auto region = ConnectionRecordRegions::constantAt(ConnectionRecordRegions::rackspaceRegionComboBoxData(),
                                                            form.rackspaceRegionComboBox);
    if (region)
        record.setString(Field::rackspaceRegion, *region);
    else
        record.remove(Field::rackspaceRegion);
    record.setFlag(Field::rackspaceSsl, form.rackspace_ssl);
}

// The custom S3 form overrides what the S3 form wrote to the shared S3 fields.
void writeCustomS3Fields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::customS3Server, form.customS3_server);
    record.setString(Field::s3AccessKey, form.customS3_accesskey);
    record.setString(Field::s3Bucket, form.customS3_bucket);
    record.setString(Field::s3Alias, form.customS3_cname);
    record.setFlag(Field::s3Ssl, form.customS3_ssl);
    record.setFlag(Field::s3V2, form.customS3_v2);
}

void writeB2Fields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::b2AccountId, form.b2_accountId);
    record.setString(Field::b2BucketId, form.b2_bucketId);
    record.setString(Field::b2Alias, form.b2_customDomain);
    record.setString(Field::b2BucketName, form.b2_bucketName);
}

void writeAzureFields(ConnectionRecord &record, const ConnectionForm &form)
{
    record.setString(Field::azureStorageAccount, form.azureStorageAccount);
    record.setString(Field::azureContainer, form.azureContainer);
}

void writeOwnTypeFields(ConnectionRecord &record, const ConnectionForm &form)
{
    const QString type = record.type();
    if (type == Type::customS3)
        writeCustomS3Fields(record, form);
    else if (type == Type::b2)
        writeB2Fields(record, form);
    else if (type == Type::azure)
        writeAzureFields(record, form);
}

// The keychain item a type's form writes; the cloud and Drive sign-ins keep their own.
void writeSecret(const ConnectionRecord &record, const ConnectionForm &form)
{
    static const QHash<QString, QString ConnectionForm::*> secretFields = {
        {Type::scp, &ConnectionForm::password},
        {Type::s3, &ConnectionForm::s3_secret_key},
        {Type::customS3, &ConnectionForm::customS3_privatekey},
        {Type::rackspace, &ConnectionForm::rackspace_apikey},
        {Type::b2, &ConnectionForm::b2_appId},
        {Type::azure, &ConnectionForm::azureSas},
    };
    const auto secretField = secretFields.constFind(record.type());
    if (secretField != secretFields.constEnd())
        ConnectionRecordSecrets::write(record.key(), ConnectorRegistry::shared().descriptor(record.type()).secretKind,
                                       form.**secretField);
}

bool passes(const ConnectionRecord &record, const ConnectionForm &form, Scope scope)
{
    const QString logLine = ConnectionRecordValidator::logLine(record.type(), scope);
    if (!logLine.isEmpty())
        FW_LOG_INFO(logLine);
    const auto failure = ConnectionRecordValidator::check(record, form, scope);
    if (failure)
        Alert::show({failure->title, failure->message});
    return !failure;
}

// The connection that becomes active when the active one is deleted; none when it was the only one.
QString oldestOtherConnection(const ConnectionStore &store, const QString &key)
{
    for (const QVariant &entry : store.getConnectionsDictionaryCorrectlySorted()) {
        const QString other = entry.toMap().value(CoreStrings::key).toString();
        if (other != key)
            return other;
    }
    return {};
}

}

ConnectionRecords::ConnectionRecords(ConnectionStore &store) : m_store(store)
{
}

ConnectionRecord ConnectionRecords::connection(const QString &key) const
{
    if (key.isEmpty())
        return {};
    QVariantMap fields = m_store.getConnectionWithKey(key);
    if (fields.isEmpty())
        return {};
    fields.insert(CoreStrings::key, key);
    return ConnectionRecord(fields);
}

QString ConnectionRecords::addConnection(const QString &uploadMethod)
{
    const ConnectionRecord record = ConnectionRecord::create(uploadMethod);
    QVariantMap connections = m_store.getConnections();
    if (connections.isEmpty())
        m_store.setActiveConnection(record.key());
    connections.insert(record.key(), record.fields());
    m_store.saveConnections(connections);
    return record.key();
}

bool ConnectionRecords::validatePreferences(const QString &key, const ConnectionForm &form)
{
    ConnectionRecord record = connection(key);
    if (record.isNull() || !passes(record, form, Scope::Validation))
        return false;
    const QString name = ConnectionRecordValidator::automaticName(record.type(), form);
    if (record.name() == SettingsStrings::newConnectionName && !name.isEmpty()) {
        record.setName(name);
        saveConnection(record);
    }
    return true;
}

bool ConnectionRecords::saveBtn(const QString &key, ConnectionForm &form)
{
    const ConnectionRecord record = connection(key);
    if (record.isNull() || !ConnectionRecordValidator::hasChecks(record.type(), Scope::SaveButton))
        return false;
    if (!passes(record, form, Scope::SaveButton))
        return false;
    save(key, form);
    return true;
}

void ConnectionRecords::save(const QString &key, ConnectionForm &form)
{
    ConnectionRecord record = connection(key);
    if (record.isNull())
        return;
    form.savePath = expandedSavePath(form.savePath, form.username);
    form.url = urlWithScheme(form.url);
    writeSshFields(record, form);
    writeS3Fields(record, form);
    writeRackspaceFields(record, form);
    writeOwnTypeFields(record, form);
    // A keychain failure is shown by the secrets; the rest of the form is kept all the same.
    writeSecret(record, form);
    saveConnection(record);
}

void ConnectionRecords::saveConnection(const ConnectionRecord &record)
{
    if (record.isNull())
        return;
    m_store.saveConnection(record.key(), record.fields());
}

bool ConnectionRecords::deleteConnection(const QString &key)
{
    QVariantMap connections = m_store.getConnections();
    if (key.isEmpty() || !connections.contains(key))
        return false;
    const QString promoted = m_store.activeConnectionKey() == key ? oldestOtherConnection(m_store, key) : QString();
    connections.remove(key);
    ConnectionRecordSecrets::removeAll(key);
    m_store.saveConnections(connections);
    if (!promoted.isEmpty())
        m_store.setActiveConnection(promoted);
    return !promoted.isEmpty();
}

QString ConnectionRecords::expandedSavePath(const QString &savePath, const QString &username)
{
    // "~" is the remote home folder: what follows it directly is a name inside that folder ("a~b" is
    // "a/home/<user>/b", "~/www" is "/home/<user>/www").
    const QString home = "/home/" + username;
    QString expanded;
    for (qsizetype i = 0; i < savePath.size(); ++i) {
        if (savePath[i] != '~') {
            expanded += savePath[i];
            continue;
        }
        expanded += home;
        if (i + 1 < savePath.size() && savePath[i + 1] != '/')
            expanded += '/';
    }
    return expanded;
}

QString ConnectionRecords::urlWithScheme(const QString &url)
{
    if (url.isEmpty() || url.startsWith("http://") || url.startsWith("https://"))
        return url;
    return "http://" + url;
}
