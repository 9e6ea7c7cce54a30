#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"

// The Azure Blob Storage connection's page in the editor and in export files.
class AzureForm
{
public:
    static ConnectorForm form();
    static ConnectorExport exportFile();
};
