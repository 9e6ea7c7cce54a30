#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"

// The Rackspace Cloud Files connection's page in the editor and in export files.
class RackspaceForm
{
public:
    static ConnectorForm form();
    static ConnectorExport exportFile();

    // "Rackspace UK" and "Rackspace US"; the value is "uk" or "us", as stored in "rackspace_region".
    static const QList<ConnectorForm::Choice> &rackspaceRegionComboBoxData();
};
