#include "connectors/s3/S3Connector.h"

#include "connectors/s3/QVS3Transport.h"
#include "connectors/s3/S3Form.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"

namespace Field = ConnectionFields::Field;

ConnectorDescriptor S3Connector::amazon()
{
    return {
        .type = ConnectionFields::Type::s3,
        .addItem = {2, QStringLiteral("Amazon S3"), QStringLiteral("s3Button"),
                    QStringLiteral("Create AWS S3 connection")},
        .secretKind = secretKind,
        .requiredFields = {Field::s3Bucket, Field::s3AccessKey},
        .secretRequired = true,
        .hasConnectionTest = true,
        .deleteTitle = QStringLiteral("Delete from S3"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("small-s3"),
        .bigImage = QStringLiteral("small-s3"),
        .badgeLabel = QStringLiteral("S3"),
        .badgeColour = QColor(0xe0, 0x7b, 0x00),
        .form = S3Form::amazon(),
        .exportFile = S3Form::amazonExport(),
        .transport = [] { return std::make_shared<QVS3Transport>(); },
    };
}

ConnectorDescriptor S3Connector::compatible()
{
    return {
        .type = ConnectionFields::Type::customS3,
        .addItem = {6, QStringLiteral("S3 API-Compliant Server"), QStringLiteral("s3ApiButton"),
                    QStringLiteral("Create Custom S3 API-Compliant Connection")},
        .secretKind = secretKind,
        .requiredFields = {Field::s3Bucket, Field::s3AccessKey, Field::customS3Server},
        .secretRequired = true,
        .hasConnectionTest = true,
        .reportsDeletes = true,
        .smallImage = QStringLiteral("upload"),
        .bigImage = QStringLiteral("upload"),
        .badgeLabel = QStringLiteral("API"),
        .badgeColour = QColor(0x8d, 0x5a, 0x00),
        .form = S3Form::compatible(),
        .exportFile = S3Form::compatibleExport(),
        .transport = [] { return std::make_shared<QVS3Transport>(); },
    };
}
