/*
 * Describes the Azure connection type to the rest of the application: its add-menu entry, account
 * and container as required fields, a required secret, a connection test, reported deletes,
 * images, badge, form and export file. Each call of the transport factory makes a new
 * QVAzureTransport.
 */
#include "connectors/azure/AzureConnector.h"

#include "connectors/azure/AzureFields.h"
#include "connectors/azure/QVAzureTransport.h"
#include "connectors/azure/AzureForm.h"
#include "core/connections/ConnectionKeychain.h"

ConnectorDescriptor AzureConnector::descriptor()
{
    return {
        .type = AzureFields::type,
        .addItem = {8, QStringLiteral("Azure Blob Storage"), QStringLiteral("azureButton"),
                    QStringLiteral("Create Azure Blob Storage connection")},
        .secretKind = secretKind,
        .requiredFields = {AzureFields::storageAccount, AzureFields::container},
        .secretRequired = true,
        .hasConnectionTest = true,
        .deleteTitle = QStringLiteral("Delete from Azure"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("azure-blob"),
        .bigImage = QStringLiteral("azure-blob"),
        .badgeLabel = QStringLiteral("AZ"),
        .badgeColour = QColor(0x00, 0x78, 0xd4),
        .form = AzureForm::form(),
        .exportFile = AzureForm::exportFile(),
        .transport = [] { return std::make_shared<QVAzureTransport>(); },
    };
}
