#include "connectors/ssh/SshConnector.h"

#include "connectors/ssh/QVSSHTransport.h"
#include "connectors/ssh/SshFields.h"
#include "connectors/ssh/SshForm.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"

ConnectorDescriptor SshConnector::descriptor()
{
    return {
        .type = ConnectionFields::Type::scp,
        .addItem = {1, QStringLiteral("SCP / SFTP"), QStringLiteral("scpButton"),
                    QStringLiteral("Create SCP connection")},
        .secretKind = SecretKind::scp,
        .requiredFields = {SshFields::hostname, SshFields::username, SshFields::savePath, SshFields::url},
        // Key files may stand in for the password.
        .secretRequired = false,
        .hasConnectionTest = true,
        // A server may keep a file without saying so: the user confirms a delete first.
        .reportsDeletes = false,
        .smallImage = QStringLiteral("small-scp"),
        .bigImage = QStringLiteral("small-scp"),
        .badgeLabel = QStringLiteral("SSH"),
        .badgeColour = QColor(0x37, 0x47, 0x4f),
        .form = SshForm::form(),
        .exportFile = SshForm::exportFile(),
        .transport = [] { return std::make_shared<QVSSHTransport>(); },
    };
}
