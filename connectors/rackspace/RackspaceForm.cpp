#include "connectors/rackspace/RackspaceForm.h"

#include "core/connections/ConnectionFields.h"

namespace Field = ConnectionFields::Field;
using Kind = ConnectorForm::Field::Kind;

ConnectorForm RackspaceForm::form()
{
    // Every save writes these, whatever the type: the type tabs turn one connection into another.
    const auto written = ConnectorForm::Field::OtherTypes::Written;
    return {
        .page = QStringLiteral("rackspaceView"),
        .typeTab = QStringLiteral("Rackspace Cloud Files"),
        .fields =
            {
                {.name = QStringLiteral("rackspace_username"), .label = QStringLiteral("Username:"),
                 .record = Field::rackspaceUsername, .otherTypes = written},
                {.kind = Kind::Secret, .name = QStringLiteral("rackspace_apikey"), .label = QStringLiteral("API key:")},
                {.name = QStringLiteral("rackspace_container"), .label = QStringLiteral("Container:"),
                 .record = Field::rackspaceContainer, .otherTypes = written},
                {.name = QStringLiteral("rackspace_alias"), .label = QStringLiteral("Custom domain:"),
                 .record = Field::rackspaceAlias, .placeholder = QStringLiteral("Optional"), .otherTypes = written},
                {.kind = Kind::Choice, .name = QStringLiteral("rackspaceRegionComboBox"),
                 .label = QStringLiteral("Region:"), .record = Field::rackspaceRegion,
                 .choices = rackspaceRegionComboBoxData(), .removedWhenNone = true, .otherTypes = written},
                {.kind = Kind::Flag, .name = QStringLiteral("rackspace_ssl"),
                 .label = QStringLiteral("Use SSL (HTTPS) for links"), .record = Field::rackspaceSsl,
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

ConnectorExport RackspaceForm::exportFile()
{
    return {
        .fileType = QStringLiteral("cf"),
        .fields = {{QStringLiteral("container"), Field::rackspaceContainer},
                   {QStringLiteral("username"), Field::rackspaceUsername},
                   {QStringLiteral("region"), Field::rackspaceRegion},
                   {QStringLiteral("useSSL"), Field::rackspaceSsl},
                   {QStringLiteral("customDomain"), Field::rackspaceAlias}},
        .secret = QStringLiteral("apiKey"),
        .secretForAnyType = true,
    };
}

const QList<ConnectorForm::Choice> &RackspaceForm::rackspaceRegionComboBoxData()
{
    static const QList<ConnectorForm::Choice> regions = {
        {"Rackspace UK", "uk"},
        {"Rackspace US", "us"},
    };
    return regions;
}
