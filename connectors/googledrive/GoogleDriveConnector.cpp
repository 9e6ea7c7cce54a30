/*
 * Describes the Google Drive connection type to the program as one ConnectorDescriptor value: how
 * a connection is added, which keychain accounts its sign-in uses, its images and badge, its
 * sign-in page, its refusal to be exported, and the transport that uploads through it.
 */
#include "connectors/googledrive/GoogleDriveConnector.h"

#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/googledrive/QVGoogleDriveTransport.h"
#include "connectors/googledrive/QVSettings_ServerDrivePanel.h"
#include "core/connections/ConnectionKeychain.h"

// Built anew on every call, and its transport entry makes a fresh QVGoogleDriveTransport each time
// it is run, so transports are not shared between callers.
ConnectorDescriptor GoogleDriveConnector::descriptor()
{
    // The sign-in accounts are the per-key keychain item, since the record holds no credentials;
    // export is refused with a fixed title and message rather than writing a file.
    return {
        .type = GoogleDriveFields::type,
        .addItem = {4, QStringLiteral("Google Drive"), QStringLiteral("googleDriveButton"),
                    QStringLiteral("Create Google Drive connection")},
        .signInAccounts = [](const QString &key) { return QStringList{ConnectionKeychain::googleDriveAccount(key)}; },
        .hasConnectionTest = true,
        // Drive files are shared through Drive's own pages.
        .noLandingPage = true,
        .recordKeys = {QVGoogleDriveTransport::fileIdKey},
        .deleteTitle = QStringLiteral("Delete from Google Drive"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("drive"),
        .bigImage = QStringLiteral("drive"),
        .badgeLabel = QStringLiteral("GD"),
        .badgeColour = QColor(0x1e, 0x8e, 0x3e),
        // The page signs in; it has no fields and no checks.
        .form = {.page = QStringLiteral("drivePanel"),
                 .signInPage =
                     [](ConnectionStore &connections) { return new QVSettings_ServerDrivePanel(connections); }},
        .exportFile =
            {
                .refusalTitle = QStringLiteral("Google Drive connections cannot be exported."),
                .refusalMessage = QStringLiteral(
                    "Google Drive OAuth tokens are not meant to be shared between computers. Please just log in to "
                    "Google Drive on the computer that you would like to use Google Drive with."),
            },
        .transport = [] { return std::make_shared<QVGoogleDriveTransport>(); },
    };
}
