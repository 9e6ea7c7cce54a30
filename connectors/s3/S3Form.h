#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"

// The pages of Amazon S3 and of S3-compatible servers in the editor and in export files. Both show the same record
// fields; a custom S3 connection takes them from its own page.
class S3Form
{
public:
    static ConnectorForm amazon();
    static ConnectorForm compatible();
    static ConnectorExport amazonExport();
    static ConnectorExport compatibleExport();

    // The 14 Amazon S3 regions; each value is the region's S3 endpoint host, as stored in "s3_region".
    static const QList<ConnectorForm::Choice> &regionComboBoxData();
};
