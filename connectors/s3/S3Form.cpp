/*
 * Builds the editor pages and the export layouts of the two S3 types. The Amazon page marks most
 * of its fields to be written on every save whatever the type, and path style to be cleared for
 * other types. The compatible page leaves otherTypes unset and adds the server and the Signature
 * Version 2 flag. Both export layouts start from sharedFields, put the server field first, and
 * differ in how the flags are exchanged. The region list is built once and shared by reference.
 */
#include "connectors/s3/S3Form.h"

#include "connectors/s3/S3Fields.h"
#include "core/connections/ConnectionFields.h"

namespace Field = ConnectionFields::Field;
using Kind = ConnectorForm::Field::Kind;
using OtherTypes = ConnectorForm::Field::OtherTypes;
using Export = ConnectorExport::Field::Export;

namespace {

const QString ssl = QStringLiteral("Use SSL (HTTPS)");
const QString pathStyle = QStringLiteral("Path-style bucket addresses");
const QString customDomain = QStringLiteral("Custom domain:");
const QString optional = QStringLiteral("Optional");

const QString bucketToolTip =
    QStringLiteral("Enter your S3 bucket name, and an optional folder (e.g. MyBucket/Subfolder)");

// The fields both S3 types exchange; Amazon S3 exports its flags as NO when the record has none.
QList<ConnectorExport::Field> sharedFields(Export reducedRedundancy, Export pathStyle)
{
    // Each entry pairs an export-file name with a record field. Path style uses the record field's
    // own name in the file. Only the two flags take a mode here; the other entries keep the type's
    // default.
    return {{QStringLiteral("bucket"), S3Fields::bucket},
            {QStringLiteral("accessKey"), S3Fields::accessKey},
            {QStringLiteral("region"), Field::s3Region},
            {QStringLiteral("useSSL"), S3Fields::ssl},
            {QStringLiteral("customDomain"), S3Fields::alias},
            {QStringLiteral("reducedRedundancy"), S3Fields::reducedRedundancy, reducedRedundancy},
            {S3Fields::pathStyle, S3Fields::pathStyle, pathStyle}};
}

}

ConnectorForm S3Form::amazon()
{
    // Every save writes these, whatever the type, but the path style only for its own types.
    const auto written = OtherTypes::Written;
    // The secret field has no record entry, so it is not stored among the record's fields. The
    // check requires the bucket, the access key and the secret to be filled. The automatic name is
    // the bucket field's text, folder included.
    return {
        .page = QStringLiteral("s3View"),
        .typeTab = QStringLiteral("Amazon S3"),
        .fields =
            {
                {.name = QStringLiteral("s3_bucket"),
                 .label = QStringLiteral("Bucket:"),
                 .record = S3Fields::bucket,
                 .toolTip = bucketToolTip,
                 .otherTypes = written},
                {.name = QStringLiteral("s3_access_key"),
                 .label = QStringLiteral("Access key ID:"),
                 .record = S3Fields::accessKey,
                 .otherTypes = written},
                {.kind = Kind::Secret,
                 .name = QStringLiteral("s3_secret_key"),
                 .label = QStringLiteral("Secret access key:")},
                {.name = QStringLiteral("s3_alias"),
                 .label = customDomain,
                 .record = S3Fields::alias,
                 .placeholder = optional,
                 .otherTypes = written},
                {.kind = Kind::Choice,
                 .name = QStringLiteral("regionComboBox"),
                 .label = QStringLiteral("Region:"),
                 .record = Field::s3Region,
                 .choices = regionComboBoxData(),
                 .otherTypes = written},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("s3_ssl"),
                 .label = ssl,
                 .record = S3Fields::ssl,
                 .otherTypes = written},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("s3_reducedRedundancy"),
                 .label = QStringLiteral("Reduced redundancy storage"),
                 .record = S3Fields::reducedRedundancy,
                 .otherTypes = written},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("s3_pathStyle"),
                 .label = pathStyle,
                 .record = S3Fields::pathStyle,
                 .otherTypes = OtherTypes::Cleared},
            },
        .checks = {{.filled = {QStringLiteral("s3_bucket"), QStringLiteral("s3_access_key"),
                               QStringLiteral("s3_secret_key")},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for Amazon S3.")}},
        .validationLog = QStringLiteral("Validating for s3..."),
        .saveLog = QStringLiteral("Saving for s3..."),
        .automaticName = [](const ConnectionForm &form) { return form.text(QStringLiteral("s3_bucket")); },
    };
}

ConnectorForm S3Form::compatible()
{
    // This page sets no type tab and no otherTypes. Its check requires the bucket, the secret, the
    // access key and the server, and its automatic name is also the bucket text.
    return {
        .page = QStringLiteral("customS3View"),
        .fields =
            {
                {.name = QStringLiteral("customS3_server"),
                 .label = QStringLiteral("Server:"),
                 .record = S3Fields::server,
                 .placeholder = QStringLiteral("s3.example.com or s3.example.com:9000")},
                {.name = QStringLiteral("customS3_bucket"),
                 .label = QStringLiteral("Bucket:"),
                 .record = S3Fields::bucket},
                {.name = QStringLiteral("customS3_accesskey"),
                 .label = QStringLiteral("Access key ID:"),
                 .record = S3Fields::accessKey},
                {.kind = Kind::Secret,
                 .name = QStringLiteral("customS3_privatekey"),
                 .label = QStringLiteral("Secret access key:")},
                {.name = QStringLiteral("customS3_cname"),
                 .label = customDomain,
                 .record = S3Fields::alias,
                 .placeholder = optional},
                {.kind = Kind::Flag, .name = QStringLiteral("customS3_ssl"), .label = ssl, .record = S3Fields::ssl},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("customS3_v2"),
                 .label = QStringLiteral("Sign requests with Signature Version 2"),
                 .record = S3Fields::signatureV2},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("customS3_pathStyle"),
                 .label = pathStyle,
                 .record = S3Fields::pathStyle},
            },
        .checks = {{.filled = {QStringLiteral("customS3_bucket"), QStringLiteral("customS3_privatekey"),
                               QStringLiteral("customS3_accesskey"), QStringLiteral("customS3_server")},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for this connection.")}},
        .validationLog = QStringLiteral("Validating for customs3..."),
        .saveLog = QStringLiteral("Saving for customs3..."),
        .automaticName = [](const ConnectionForm &form) { return form.text(QStringLiteral("customS3_bucket")); },
    };
}

ConnectorExport S3Form::amazonExport()
{
    // Amazon S3 can read a server from an import file but is given ImportOnly for it. Reduced
    // redundancy and path style are both given NoWhenAbsent. The secret is exchanged as
    // "secretKey" for any type.
    QList<ConnectorExport::Field> fields = sharedFields(Export::NoWhenAbsent, Export::NoWhenAbsent);
    fields.prepend({S3Fields::server, S3Fields::server, Export::ImportOnly});
    return {.fields = fields, .secret = QStringLiteral("secretKey"), .secretForAnyType = true};
}

ConnectorExport S3Form::compatibleExport()
{
    // Many servers answer only path-style or Signature Version 2 requests: without its flags the connection fails.
    QList<ConnectorExport::Field> fields = sharedFields(Export::ImportOnly, Export::WhenPresent);
    fields.prepend({S3Fields::server, S3Fields::server});
    fields.append({S3Fields::signatureV2, S3Fields::signatureV2});
    return {.fields = fields, .secret = QStringLiteral("secretKey"), .secretForAnyType = true};
}

const QList<ConnectorForm::Choice> &S3Form::regionComboBoxData()
{
    // These hosts are exactly the ones the S3 signer maps to region names.
    static const QList<ConnectorForm::Choice> regions = {
        {"US Standard (N. Virginia)", "s3.amazonaws.com"},
        {"US East (Ohio)", "s3-us-east-2.amazonaws.com"},
        {"US West (Northern California)", "s3-us-west-1.amazonaws.com"},
        {"US West (Oregon)", "s3-us-west-2.amazonaws.com"},
        {"Canada (Central)", "s3-ca-central-1.amazonaws.com"},
        {"EU Central (Frankfurt)", "s3-eu-central-1.amazonaws.com"},
        {"EU (Ireland)", "s3-eu-west-1.amazonaws.com"},
        {"EU (London)", "s3-eu-west-2.amazonaws.com"},
        {"Asia Pacific (Singapore)", "s3-ap-southeast-1.amazonaws.com"},
        {"Asia Pacific (Sydney)", "s3-ap-southeast-2.amazonaws.com"},
        {"Asia Pacific (Tokyo)", "s3-ap-northeast-1.amazonaws.com"},
        {"Asia Pacific (Mumbai)", "s3-ap-south-1.amazonaws.com"},
        {"South America (Sao Paulo)", "s3-sa-east-1.amazonaws.com"},
        {"China (Beijing)", "s3.cn-north-1.amazonaws.com.cn"},
    };
    return regions;
}
