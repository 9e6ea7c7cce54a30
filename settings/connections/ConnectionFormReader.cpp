#include "settings/connections/ConnectionFormReader.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "settings/connections/ConnectionRecordRegions.h"

namespace Type = ConnectionFields::Type;
namespace Field = ConnectionFields::Field;

namespace {

int regionRow(const QList<ConnectionRegion> &regions, const QString &constant, int current)
{
    for (qsizetype row = 0; row < regions.size(); ++row) {
        if (regions[row].constant == constant)
            return static_cast<int>(row);
    }
    return current;
}

void readSsh(const ConnectionRecord &record, ConnectionForm &form)
{
    form.hostname = record.string(Field::hostname);
    form.username = record.string(Field::username);
    form.keyPath = record.string(Field::keyPath);
    form.savePath = record.string(Field::savePath);
    form.url = record.string(Field::url);
}

// The S3 and custom S3 forms show the same record fields.
void readS3(const ConnectionRecord &record, ConnectionForm &form)
{
    form.s3_bucket = form.customS3_bucket = record.string(Field::s3Bucket);
    form.s3_access_key = form.customS3_accesskey = record.string(Field::s3AccessKey);
    form.s3_alias = form.customS3_cname = record.string(Field::s3Alias);
    form.s3_ssl = form.customS3_ssl = record.flag(Field::s3Ssl);
    form.s3_pathStyle = form.customS3_pathStyle = record.flag(Field::s3PathStyle);
    form.s3_reducedRedundancy = record.flag(Field::s3ReducedRedundancy);
    form.customS3_v2 = record.flag(Field::s3V2);
    form.customS3_server = record.string(Field::customS3Server);
    if (record.fields().contains(Field::s3Region))
        form.regionComboBox = regionRow(ConnectionRecordRegions::regionComboBoxData(),
                                        record.string(Field::s3Region), form.regionComboBox);
}

void readRackspace(const ConnectionRecord &record, ConnectionForm &form)
{
    form.rackspace_container = record.string(Field::rackspaceContainer);
    form.rackspace_username = record.string(Field::rackspaceUsername);
    form.rackspace_alias = record.string(Field::rackspaceAlias);
    form.rackspace_ssl = record.flag(Field::rackspaceSsl);
    form.rackspaceRegionComboBox = regionRow(ConnectionRecordRegions::rackspaceRegionComboBoxData(),
                                             record.string(Field::rackspaceRegion), form.rackspaceRegionComboBox);
}

void readB2(const ConnectionRecord &record, ConnectionForm &form)
{
    form.b2_accountId = record.string(Field::b2AccountId);
    form.b2_bucketId = record.string(Field::b2BucketId);
    form.b2_bucketName = record.string(Field::b2BucketName);
    form.b2_customDomain = record.string(Field::b2Alias);
}

void readAzure(const ConnectionRecord &record, ConnectionForm &form)
{
    if (record.type() != Type::azure)
        return;
    form.azureStorageAccount = record.string(Field::azureStorageAccount);
    form.azureContainer = record.string(Field::azureContainer);
}

}

ConnectionForm ConnectionFormReader::read(const ConnectionRecord &record, const ConnectionForm &current)
{
    ConnectionForm form;
    form.regionComboBox = current.regionComboBox;
    form.rackspaceRegionComboBox = current.rackspaceRegionComboBox;
    readSsh(record, form);
    readS3(record, form);
    readRackspace(record, form);
    readB2(record, form);
    readAzure(record, form);
    return form;
}

void ConnectionFormReader::setSecret(ConnectionForm &form, const QString &kind, const QString &secret)
{
    if (kind == SecretKind::scp)
        form.password = secret;
    else if (kind == SecretKind::s3)
        form.s3_secret_key = form.customS3_privatekey = secret;
    else if (kind == SecretKind::rackspace)
        form.rackspace_apikey = secret;
    else if (kind == SecretKind::b2)
        form.b2_appId = secret;
    else if (kind == SecretKind::azure)
        form.azureSas = secret;
}
