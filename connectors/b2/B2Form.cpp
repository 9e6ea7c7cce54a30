#include "connectors/b2/B2Form.h"

#include "core/connections/ConnectionFields.h"

namespace Field = ConnectionFields::Field;

ConnectorForm B2Form::form()
{
    return {
        .page = QStringLiteral("b2View"),
        .fields =
            {
                {.name = Field::b2AccountId, .label = QStringLiteral("Account ID:"), .record = Field::b2AccountId},
                {.kind = ConnectorForm::Field::Kind::Secret, .name = QStringLiteral("b2_appId"),
                 .label = QStringLiteral("Application key:")},
                {.name = Field::b2BucketId, .label = QStringLiteral("Bucket ID:"), .record = Field::b2BucketId},
                {.name = Field::b2BucketName, .label = QStringLiteral("Bucket name:"), .record = Field::b2BucketName},
                {.name = QStringLiteral("b2_customDomain"), .label = QStringLiteral("Custom domain:"),
                 .record = Field::b2Alias, .placeholder = QStringLiteral("Optional")},
            },
        .checks = {{.filled = {QStringLiteral("b2_appId"), Field::b2AccountId, Field::b2BucketName, Field::b2BucketId},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for this connection.")}},
        .validationLog = QStringLiteral("Validating for b2..."),
        .saveLog = QStringLiteral("Saving for b2..."),
        .automaticName = [](const ConnectionForm &form) { return form.text(Field::b2BucketName); },
    };
}

ConnectorExport B2Form::exportFile()
{
    return {
        .fields = {{Field::b2AccountId, Field::b2AccountId},
                   {Field::b2BucketId, Field::b2BucketId},
                   {Field::b2BucketName, Field::b2BucketName},
                   {QStringLiteral("customDomain"), Field::b2Alias}},
        .secret = QStringLiteral("b2_appId"),
        .secretForAnyType = true,
    };
}
