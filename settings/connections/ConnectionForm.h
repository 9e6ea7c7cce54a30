#pragma once

#include <QString>

// What the connection editor's forms show, named after their controls. Texts are taken as typed, never trimmed;
// a checkbox is true only when fully on (a mixed state is off); a combo box index is -1 when no row is chosen.
struct ConnectionForm
{
    // SSH form
    QString hostname;
    QString username;
    QString password;
    QString keyPath;
    QString savePath;
    QString url;

    // S3 form
    QString s3_bucket;
    QString s3_access_key;
    QString s3_secret_key;
    QString s3_alias;
    bool s3_ssl = false;
    bool s3_reducedRedundancy = false;
    bool s3_pathStyle = false;
    int regionComboBox = -1;

    // Custom S3 form
    QString customS3_server;
    QString customS3_bucket;
    QString customS3_accesskey;
    QString customS3_privatekey;
    QString customS3_cname;
    bool customS3_ssl = false;
    bool customS3_pathStyle = false;
    bool customS3_v2 = false;

    // Rackspace form
    QString rackspace_container;
    QString rackspace_username;
    QString rackspace_apikey;
    QString rackspace_alias;
    bool rackspace_ssl = false;
    int rackspaceRegionComboBox = -1;

    // B2 form
    QString b2_accountId;
    QString b2_bucketId;
    QString b2_bucketName;
    QString b2_customDomain;
    QString b2_appId;

    // Azure panel
    QString azureStorageAccount;
    QString azureSas;
    QString azureContainer;
};
