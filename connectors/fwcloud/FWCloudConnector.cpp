#include "connectors/fwcloud/FWCloudConnector.h"

#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "connectors/fwcloud/QVSettings_ServerCloudViewController.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"

namespace Field = ConnectionFields::Field;

ConnectorDescriptor FWCloudConnector::descriptor()
{
    return {
        .type = ConnectionFields::Type::fwcloud,
        .addItem = {0, QStringLiteral("Ferrywing Cloud"), QStringLiteral("ferrywingCloudButton"),
                    QStringLiteral("Create Ferrywing Cloud connection")},
        .signInAccounts =
            [](const QString &key) {
                return QStringList{ConnectionKeychain::account(key, SecretKind::fwcloudSecretKey),
                                   ConnectionKeychain::account(key, SecretKind::fwcloudSessionToken)};
            },
        .deleteTitle = QStringLiteral("Delete from Ferrywing Cloud"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("menu"),
        .bigImage = QStringLiteral("Ferrywing-Logo"),
        .badgeLabel = QStringLiteral("FW"),
        .badgeColour = QColor(0x5e, 0x35, 0xb1),
        // The sign-in writes what the check reads into the record.
        .form = {.page = QStringLiteral("cloudPanel"),
                 .fields = {{.kind = ConnectorForm::Field::Kind::Headline, .name = QStringLiteral("cloudHeadline"),
                             .label = QStringLiteral("Ferrywing Cloud")}},
                 .checks = {{.filled = {Field::token, Field::email},
                             .title = ConnectorForm::credentialsMissing,
                             .message = QStringLiteral("Please enter all required information for Ferrywing Cloud."),
                             .onRecord = true}},
                 .signInPage = [] { return new QVSettings_ServerCloudViewController; }},
        .exportFile =
            {
                .refusalTitle = QStringLiteral("Ferrywing Cloud connections cannot be exported."),
                .refusalMessage = QStringLiteral(
                    "Ferrywing Cloud API tokens are not meant to be shared between computers. Please just log in to "
                    "Ferrywing Cloud on the computer / iOS device that you would like to use Ferrywing Cloud with."),
            },
        .transport = [] { return std::make_shared<QVFWCloudTransport>(); },
    };
}
