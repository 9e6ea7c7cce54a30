/*
 * Describes the SSH connection's editor page and its export mapping, and rewrites two fields
 * before each save. form() returns the fields, the one filled-in check and the automatic name, and
 * hooks normalize() in as beforeSave. normalize() rewrites the remote folder through
 * expandedSavePath(), using the username typed on the same form, and the URL through
 * urlWithScheme(). exportFile() carries the same four required fields under unchanged names, the
 * password secret and the key files.
 */
#include "connectors/ssh/SshFields.h"
#include "connectors/ssh/SshForm.h"

using Kind = ConnectorForm::Field::Kind;
using OtherTypes = ConnectorForm::Field::OtherTypes;

namespace {

namespace ToolTip {
// Hover texts for the form's fields; the password field's text covers both a login password and a
// key passphrase, and the key path field has none.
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
    form.setText(SshFields::savePath,
                 SshForm::expandedSavePath(form.text(SshFields::savePath), form.text(SshFields::username)));
    form.setText(SshFields::url, SshForm::urlWithScheme(form.text(SshFields::url)));
}

}

ConnectorForm SshForm::form()
{
    // Every save writes these, whatever the type: the type tabs turn one connection into another.
    const auto written = OtherTypes::Written;
    // The password and key-files entries carry no .record, unlike the five text fields, which each
    // map to the record field of the same name; the check asks for the same four fields
    // SshConnector lists as required.
    return {
        .page = QStringLiteral("scpView"),
        .typeTab = QStringLiteral("SCP / SFTP"),
        .fields =
            {
                {.name = SshFields::hostname,
                 .label = QStringLiteral("Server:"),
                 .record = SshFields::hostname,
                 .placeholder = QStringLiteral("example.com or example.com:2222"),
                 .toolTip = ToolTip::hostname,
                 .otherTypes = written},
                {.name = SshFields::username,
                 .label = QStringLiteral("Username:"),
                 .record = SshFields::username,
                 .toolTip = ToolTip::username,
                 .otherTypes = written},
                {.kind = Kind::Secret,
                 .name = QStringLiteral("password"),
                 .label = QStringLiteral("Password:"),
                 .toolTip = ToolTip::password},
                {.name = SshFields::keyPath,
                 .label = QStringLiteral("Private key path:"),
                 .record = SshFields::keyPath,
                 .placeholder = QStringLiteral("Optional"),
                 .otherTypes = written},
                {.kind = Kind::KeyFiles, .label = QStringLiteral("Key files:")},
                {.name = SshFields::savePath,
                 .label = QStringLiteral("Remote folder:"),
                 .record = SshFields::savePath,
                 .placeholder = QStringLiteral("/var/www/files"),
                 .toolTip = ToolTip::savePath,
                 .otherTypes = written},
                {.name = SshFields::url,
                 .label = QStringLiteral("URL:"),
                 .record = SshFields::url,
                 .placeholder = QStringLiteral("https://example.com/files"),
                 .toolTip = ToolTip::url,
                 .otherTypes = written},
            },
        .checks = {{.filled = {SshFields::hostname, SshFields::username, SshFields::savePath, SshFields::url},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for SCP over SSH.")}},
        .validationLog = QStringLiteral("Validating for scp..."),
        .saveLog = QStringLiteral("Saving for scp..."),
        .automaticName =
            [](const ConnectionForm &form) {
                return QString("%1@%2").arg(form.text(SshFields::username), form.text(SshFields::hostname));
            },
        .beforeSave = normalize,
    };
}

ConnectorExport SshForm::exportFile()
{
    // Each pair maps a record field to an export field of the same name; keyPath goes out through
    // typedKeyPath rather than the field list.
    return {
        .fields = {{SshFields::hostname, SshFields::hostname},
                   {SshFields::username, SshFields::username},
                   {SshFields::savePath, SshFields::savePath},
                   {SshFields::url, SshFields::url}},
        .secret = QStringLiteral("password"),
        .secretForAnyType = true,
        .keyFiles = true,
        .typedKeyPath = SshFields::keyPath,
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
        // A slash is added only when another character follows and it is not already "/": "~"
        // alone gives "/home/bob", "~/www" keeps its own slash, and "~www" gives "/home/bob/www".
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
