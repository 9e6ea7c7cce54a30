/*
 * Declares the Rackspace editor page and its export-file mapping. form() lists the fields in
 * display order, each one except the API key tied to a record key from RackspaceFields; the API
 * key is a Secret field with no record key. One check requires username, API key and container to
 * be filled. exportFile() maps export keys to the same record keys and carries the secret as
 * "apiKey".
 */
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/rackspace/RackspaceForm.h"

using Kind = ConnectorForm::Field::Kind;

// The field names are page widget names, and the check and automaticName refer to them by the same
// strings, so renaming a field means changing every place it appears.
ConnectorForm RackspaceForm::form()
{
    // Every save writes these, whatever the type: the type tabs turn one connection into another.
    const auto written = ConnectorForm::Field::OtherTypes::Written;
    // automaticName returns the container field's text as it stands, e.g. "photos" for the
    // container "photos".
    return {
        .page = QStringLiteral("rackspaceView"),
        .typeTab = QStringLiteral("Rackspace Cloud Files"),
        .fields =
            {
                {.name = QStringLiteral("rackspace_username"),
                 .label = QStringLiteral("Username:"),
                 .record = RackspaceFields::username,
                 .otherTypes = written},
                {.kind = Kind::Secret, .name = QStringLiteral("rackspace_apikey"), .label = QStringLiteral("API key:")},
                {.name = QStringLiteral("rackspace_container"),
                 .label = QStringLiteral("Container:"),
                 .record = RackspaceFields::container,
                 .otherTypes = written},
                {.name = QStringLiteral("rackspace_alias"),
                 .label = QStringLiteral("Custom domain:"),
                 .record = RackspaceFields::alias,
                 .placeholder = QStringLiteral("Optional"),
                 .otherTypes = written},
                {.kind = Kind::Choice,
                 .name = QStringLiteral("rackspaceRegionComboBox"),
                 .label = QStringLiteral("Region:"),
                 .record = RackspaceFields::region,
                 .choices = rackspaceRegionComboBoxData(),
                 .removedWhenNone = true,
                 .otherTypes = written},
                {.kind = Kind::Flag,
                 .name = QStringLiteral("rackspace_ssl"),
                 .label = QStringLiteral("Use SSL (HTTPS) for links"),
                 .record = RackspaceFields::ssl,
                 .otherTypes = written},
            },
        .checks = {{.filled = {QStringLiteral("rackspace_username"), QStringLiteral("rackspace_apikey"),
                               QStringLiteral("rackspace_container")},
                    .title = ConnectorForm::credentialsMissing,
                    .message = QStringLiteral("Please enter all required information for Rackspace Cloud Files.")}},
        .validationLog = QStringLiteral("Validating for rackspace..."),
        .saveLog = QStringLiteral("Saving for rackspace..."),
        .automaticName = [](const ConnectionForm &form) { return form.text(QStringLiteral("rackspace_container")); },
    };
}

// Each pair maps an export-file key to the record field it reads and writes; e.g. "useSSL" maps to
// "rackspace_ssl" and "customDomain" to "rackspace_alias".
ConnectorExport RackspaceForm::exportFile()
{
    return {
        .fileType = QStringLiteral("cf"),
        .fields = {{QStringLiteral("container"), RackspaceFields::container},
                   {QStringLiteral("username"), RackspaceFields::username},
                   {QStringLiteral("region"), RackspaceFields::region},
                   {QStringLiteral("useSSL"), RackspaceFields::ssl},
                   {QStringLiteral("customDomain"), RackspaceFields::alias}},
        .secret = QStringLiteral("apiKey"),
        .secretForAnyType = true,
    };
}

const QList<ConnectorForm::Choice> &RackspaceForm::rackspaceRegionComboBoxData()
{
    // UK is listed first. The stored values are "uk" and "us", not the provider numbers 0 and 1
    // that RSClient's constructor takes.
    static const QList<ConnectorForm::Choice> regions = {
        {"Rackspace UK", "uk"},
        {"Rackspace US", "us"},
    };
    // A function-local static is built once on the first call, so the returned reference stays
    // valid for the program's life.
    return regions;
}
