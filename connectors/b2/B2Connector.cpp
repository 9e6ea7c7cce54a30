/*
 * Registers the Backblaze B2 connection type: its add-menu entry, required record fields, and a
 * required keychain secret of kind "b2". It also declares the record keys its uploads keep, its
 * images and red badge, its form and export layout, and a factory that makes a new QVB2Transport
 * on each call.
 */
#include "connectors/b2/B2Connector.h"

#include "connectors/b2/B2Fields.h"
#include "connectors/b2/QVB2Transport.h"
#include "connectors/b2/B2Form.h"
#include "core/connections/ConnectionKeychain.h"

ConnectorDescriptor B2Connector::descriptor()
{
    return {
        .type = B2Fields::type,
        .addItem = {5, QStringLiteral("Backblaze B2"), QStringLiteral("backblazeButton"),
                    QStringLiteral("Create Backblaze B2 connection")},
        .secretKind = secretKind,
        .requiredFields = {B2Fields::accountId, B2Fields::bucketId, B2Fields::bucketName},
        .secretRequired = true,
        .hasConnectionTest = true,
        .recordKeys = {QVB2Transport::fileIdKey, QVB2Transport::fileNameKey, QVB2Transport::landingPageIdKey,
                       QVB2Transport::landingPageNameKey},
        .deleteTitle = QStringLiteral("Delete from Backblaze B2"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("backblaze-flame"),
        .bigImage = QStringLiteral("backblaze-flame"),
        .badgeLabel = QStringLiteral("B2"),
        .badgeColour = QColor(0xd3, 0x2f, 0x2f),
        .form = B2Form::form(),
        .exportFile = B2Form::exportFile(),
        .transport = [] { return std::make_shared<QVB2Transport>(); },
    };
}
