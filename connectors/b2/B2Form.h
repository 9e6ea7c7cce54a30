#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"

// The Backblaze B2 connection's page in the editor and in export files.
class B2Form
{
public:
    static ConnectorForm form();
    static ConnectorExport exportFile();
};
