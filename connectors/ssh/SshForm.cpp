#include "connectors/ssh/SshForm.h"

#include "core/connections/ConnectionFields.h"

namespace Field = ConnectionFields::Field;
using Kind = ConnectorForm::Field::Kind;
using OtherTypes = ConnectorForm::Field::OtherTypes;

namespace {

namespace ToolTip {
const QString hostname = QStringLiteral(
    "Enter your server address in this field. It can either be a hostname, or an IP address, and might be followed "
    "by a port number if it is different than 22 (:port)");
const QString username =
    QStringLiteral("Enter your SSH login username which is allowed to login to the server given above.");
const QString password = QStringLiteral(
    "Enter either the password (keyboard-interactive authentication needs to be enabled!) for the SSH login username "
    "given above, or the passphrase for the private key if set in the following field.");
const QString savePath = QStringLiteral(
    "Enter the path on the server where the files should be uploaded to. Needs to be accessible by the user given "
    "above.");
const QString url = QStringLiteral(
    "Enter the URL for the path given above. This will copied to your clipboard together with the filename when you "
    "upload a file.");
}

void normalize(ConnectionForm &form)
{
    form.setText(Field::savePath, SshForm::expandedSavePath(form.text(Field::savePath), form.text(Field::username)));
    form.setText(Field::url, SshForm::urlWithScheme(form.text(Field::url)));
}

}

ConnectorForm SshForm::form()
{
    // Every save writes these, whatever the type: the type tabs turn one connection into another.
    const auto written = OtherTypes::Written;
    return {
        .page = QStringLiteral("scpView"),
        .typeTab = QStringLiteral("SCP / SFTP"),
        .fields =
            {
                {.name = Field::hostname, .label = QStringLiteral("Server:"), .record = Field::hostname,
                 .placeholder = QStringLiteral("example.com or example.com:2222"), .toolTip = ToolTip::hostname,
                 .otherTypes = written},
                {.name = Field::username, .label = QStringLiteral("Username:"), .record = Field::username,
                 .toolTip = ToolTip::username, .otherTypes = written},
                {.kind = Kind::Secret, .name = QStringLiteral("password"), .label = QStringLiteral("Password:"),
                 .toolTip = ToolTip::password},
                {.name = Field::keyPath, .label = QStringLiteral("Private key path:"), .record = Field::keyPath,
                 .placeholder = QStringLiteral("Optional"), .otherTypes = written},
                {.kind = Kind::KeyFiles, .label = QStringLiteral("Key files:")},
                {.name = Field::savePath, .label = QStringLiteral("Remote folder:"), .record = Field::savePath,
                 .placeholder = QStringLiteral("/var/www/files"), .toolTip = ToolTip::savePath, .otherTypes = written},
                {.name = Field::url, .label = QStringLiteral("URL:"), .record = Field::url,
                 .placeholder = QStringLiteral("https://example.com/files"), .toolTip = ToolTip::url,
                 .otherTypes = written},
            },
        .checks = {{.filled = {Field::hostname, Field::username, Field::savePath, Field::url},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for SCP over SSH.")}},
        .validationLog = QStringLiteral("Validating for scp..."),
        .saveLog = QStringLiteral("Saving for scp..."),
        .automaticName =
            [](const ConnectionForm &form) {
                return QString("%1@%2").arg(form.text(Field::username), form.text(Field::hostname));
            },
        .beforeSave = normalize,
    };
}

ConnectorExport SshForm::exportFile()
{
    return {
        .fields = {{Field::hostname, Field::hostname},
                   {Field::username, Field::username},
                   {Field::savePath, Field::savePath},
                   {Field::url, Field::url}},
        .secret = QStringLiteral("password"),
        .secretForAnyType = true,
        .keyFiles = true,
    };
}

QString SshForm::expandedSavePath(const QString &savePath, const QString &username)
{
    // "~" is the remote home folder: what follows it directly is a name inside that folder ("a~b" is
    // "a/home/<user>/b", "~/www" is "/home/<user>/www").
    const QString home = "/home/" + username;
    QString expanded;
    for (qsizetype i = 0; i < savePath.size(); ++i) {
        if (savePath[i] != '~') {
            expanded += savePath[i];
            continue;
        }
        expanded += home;
        if (i + 1 < savePath.size() && savePath[i + 1] != '/')
            expanded += '/';
    }
    return expanded;
}

QString SshForm::urlWithScheme(const QString &url)
{
    if (url.isEmpty() || url.startsWith("http://") || url.startsWith("https://"))
        return url;
    return "http://" + url;
}
