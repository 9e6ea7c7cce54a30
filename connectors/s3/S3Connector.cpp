/*
 * Describes the two S3 connection types through ConnectorDescriptor: their type name, add-menu
 * entry, required fields, images, badge, editor form, export layout and a factory for a new
 * QVS3Transport. Both types use the same secret kind and the same transport class. They differ in
 * the server field they require, in their images and badge, and in the delete title, which only
 * Amazon S3 sets.
 */
#include "connectors/s3/S3Connector.h"

#include "connectors/s3/QVS3Transport.h"
#include "connectors/s3/S3Fields.h"
#include "connectors/s3/S3Form.h"
#include "core/connections/ConnectionKeychain.h"

ConnectorDescriptor S3Connector::amazon()
{
    // Each call to transport makes a new QVS3Transport. The secret is required, and a connection
    // test is offered.
    return {
        .type = S3Fields::amazonType,
        .addItem = {2, QStringLiteral("Amazon S3"), QStringLiteral("s3Button"),
                    QStringLiteral("Create AWS S3 connection")},
        .secretKind = secretKind,
        .requiredFields = {S3Fields::bucket, S3Fields::accessKey},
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
    // The required fields add the server to the bucket and access key. No delete title is set, so
    // the descriptor's default applies.
    return {
        .type = S3Fields::compatibleType,
        .addItem = {6, QStringLiteral("S3 API-Compliant Server"), QStringLiteral("s3ApiButton"),
                    QStringLiteral("Create Custom S3 API-Compliant Connection")},
        .secretKind = secretKind,
        .requiredFields = {S3Fields::bucket, S3Fields::accessKey, S3Fields::server},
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
