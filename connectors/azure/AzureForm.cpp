/*
 * Describes the Azure Blob Storage connection's editor page and export-file layout as plain data.
 * The form has three inputs. Only the SAS token is a secret, and it has no record field. Three
 * checks must all pass before saving: every input filled, the token starting with "?", and the
 * account containing no http or https scheme. The automatic name joins account and container, e.g.
 * "myaccount/photos".
 */
#include "connectors/azure/AzureFields.h"
#include "connectors/azure/AzureForm.h"

namespace {

// Names of the editor's inputs. They differ from the record keys in AzureFields, and the form maps
// one to the other through .record.
const QString account = QStringLiteral("azureStorageAccount");
const QString sas = QStringLiteral("azureSas");
const QString container = QStringLiteral("azureContainer");

// Rejects a full SAS service URL; only query-string text such as "?sv=..." passes.
bool sasIsToken(const ConnectionForm &form)
{
    return form.text(sas).startsWith("?");
}

bool accountHasNoScheme(const ConnectionForm &form)
{
    const QString text = form.text(account);
    return !text.contains("http://") && !text.contains("https://");
}

}

ConnectorForm AzureForm::form()
{
    return {
        .page = QStringLiteral("azurePanel"),
        .fields =
            {
                {.name = account,
                 .label = QStringLiteral("Storage account:"),
                 .record = AzureFields::storageAccount,
                 .placeholder = QStringLiteral("Account name, without https://")},
                {.kind = ConnectorForm::Field::Kind::Secret,
                 .name = sas,
                 .label = QStringLiteral("SAS token:"),
                 .placeholder = QStringLiteral("?sv=...")},
                {.name = container, .label = QStringLiteral("Container:"), .record = AzureFields::container},
            },
        .checks =
            {
                {.filled = {account, sas, container},
                 .title = ConnectorForm::credentialsMissing,
                 .message = QStringLiteral("Please enter all required information for Azure Blob Storage.")},
                {.holds = sasIsToken,
                 .title = QStringLiteral("The SAS Token is not in the correct format."),
                 .message = QStringLiteral("Please use a SAS Token starting with ?, no SAS Service URL.")},
                {.holds = accountHasNoScheme,
                 .title = QStringLiteral("The Storage Account is not in the correct format."),
                 .message = QStringLiteral("Please enter the Storage Account without any scheme, e.g. https://")},
            },
        // Azure logs "Saving" in both cases.
        .validationLog = QStringLiteral("Saving for Azure..."),
        .saveLog = QStringLiteral("Saving for Azure..."),
        .automaticName =
            [](const ConnectionForm &form) { return QString("%1/%2").arg(form.text(account), form.text(container)); },
    };
}

// Both record fields are exported under their own keys, and the token is exported as the secret
// "azure_sasToken".
ConnectorExport AzureForm::exportFile()
{
    return {
        .fields = {{AzureFields::storageAccount, AzureFields::storageAccount},
                   {AzureFields::container, AzureFields::container}},
        .secret = QStringLiteral("azure_sasToken"),
    };
}
