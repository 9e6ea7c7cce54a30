#include "connectors/fwcloud/FWCloudConnector.h"

#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "core/connections/ConnectionFields.h"

ConnectorDescriptor FWCloudConnector::descriptor()
{
    return {
        .type = ConnectionFields::Type::fwcloud,
        .addItem = {0, QStringLiteral("Ferrywing Cloud"), QStringLiteral("ferrywingCloudButton"),
                    QStringLiteral("Create Ferrywing Cloud connection")},
        .deleteTitle = QStringLiteral("Delete from Ferrywing Cloud"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("menu"),
        .bigImage = QStringLiteral("Ferrywing-Logo"),
        .badgeLabel = QStringLiteral("FW"),
        .badgeColour = QColor(0x5e, 0x35, 0xb1),
        .transport = [] { return std::make_shared<QVFWCloudTransport>(); },
    };
}
