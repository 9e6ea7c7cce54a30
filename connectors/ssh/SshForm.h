#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"

// The SSH connection's page in the editor and in export files.
class SshForm
{
public:
    static ConnectorForm form();
    static ConnectorExport exportFile();

    // The remote folder as saved: every "~" becomes "/home/" and the user name, as a folder of its own.
    static QString expandedSavePath(const QString &savePath, const QString &username);
    // The URL as saved: "http://" in front unless it starts with "http://" or "https://" (case-sensitive).
    static QString urlWithScheme(const QString &url);
};
