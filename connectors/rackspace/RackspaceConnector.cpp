/*
 * Describes the "rackspace" connection type: its add-menu entry, the record fields and keychain
 * secret a connection must have, its delete and badge presentation, its editor form and export
 * file, and a factory that makes a new QVRackspaceTransport on each call.
 */
#include "connectors/rackspace/RackspaceConnector.h"

#include "connectors/rackspace/QVRackspaceTransport.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/rackspace/RackspaceForm.h"
#include "core/connections/ConnectionKeychain.h"

ConnectorDescriptor RackspaceConnector::descriptor()
{
    // Container and username are the required record fields, and the API key is a required secret
    // of kind "rackspace". The alias and the region are not required.
    return {
        .type = RackspaceFields::type,
        .addItem = {3, QStringLiteral("Rackspace Cloud Files"), QStringLiteral("rackspaceButton"),
                    QStringLiteral("Create Rackspace Cloud Files connection")},
        .secretKind = secretKind,
        .requiredFields = {RackspaceFields::container, RackspaceFields::username},
        .secretRequired = true,
        .hasConnectionTest = true,
        .deleteTitle = QStringLiteral("Delete from Cloud Files"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("small-cloudfiles"),
        .bigImage = QStringLiteral("small-cloudfiles"),
        .badgeLabel = QStringLiteral("RS"),
        .badgeColour = QColor(0xc4, 0x1e, 0x2a),
        .form = RackspaceForm::form(),
        .exportFile = RackspaceForm::exportFile(),
        .transport = [] { return std::make_shared<QVRackspaceTransport>(); },
    };
}
