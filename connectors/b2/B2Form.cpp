/*
 * Describes the Backblaze B2 editor page and its export layout as data. Input names match record
 * keys, with two exceptions: the application key is a secret with no record field, and the custom
 * domain is stored as the alias. One check requires every input except the domain. The automatic
 * name is the bucket name.
 */
#include "connectors/b2/B2Fields.h"
#include "connectors/b2/B2Form.h"

ConnectorForm B2Form::form()
{
    return {
        .page = QStringLiteral("b2View"),
        .fields =
            {
                {.name = B2Fields::accountId, .label = QStringLiteral("Account ID:"), .record = B2Fields::accountId},
                {.kind = ConnectorForm::Field::Kind::Secret,
                 .name = QStringLiteral("b2_appId"),
                 .label = QStringLiteral("Application key:")},
                {.name = B2Fields::bucketId, .label = QStringLiteral("Bucket ID:"), .record = B2Fields::bucketId},
                {.name = B2Fields::bucketName, .label = QStringLiteral("Bucket name:"), .record = B2Fields::bucketName},
                {.name = QStringLiteral("b2_customDomain"),
                 .label = QStringLiteral("Custom domain:"),
                 .record = B2Fields::alias,
                 .placeholder = QStringLiteral("Optional")},
            },
        .checks = {{.filled = {QStringLiteral("b2_appId"), B2Fields::accountId, B2Fields::bucketName,
                               B2Fields::bucketId},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for this connection.")}},
        .validationLog = QStringLiteral("Validating for b2..."),
        .saveLog = QStringLiteral("Saving for b2..."),
        .automaticName = [](const ConnectionForm &form) { return form.text(B2Fields::bucketName); },
    };
}

ConnectorExport B2Form::exportFile()
{
    // Export files call the alias "customDomain"; the application key goes out as the secret, with
    // secretForAnyType set, unlike Azure's export.
    return {
        .fields = {{B2Fields::accountId, B2Fields::accountId},
                   {B2Fields::bucketId, B2Fields::bucketId},
                   {B2Fields::bucketName, B2Fields::bucketName},
                   {QStringLiteral("customDomain"), B2Fields::alias}},
        .secret = QStringLiteral("b2_appId"),
        .secretForAnyType = true,
    };
}
