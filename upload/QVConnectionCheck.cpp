/*
 * Runs the checks shared by connection tests and remote deletes, then hands the work to the
 * transport registered for the connection's type. Both paths first refresh the menu bar icon and
 * ask the engine whether credentials are present, and everything after that runs in the engine's
 * callback. A test reports its failures through TransportReport, while a delete reports through
 * alerts and cleans up the engine.
 */
#include "upload/QVConnectionCheck.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Log.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/ConnectorRegistry.h"
#include "upload/MenuBarIcon.h"
#include "upload/QVTransport.h"
#include "upload/QVTransportRegistry.h"
#include "upload/TransportReport.h"
#include "upload/UploadEngine.h"

namespace {

const QString noInternetConnection = QStringLiteral("There seems to be no Internet connection available right now.");


}

std::shared_ptr<QVTransport> QVConnectionCheck::transportOf(const QVariantMap &connection)
{
    // A record without uploadMethod counts as scp.
    const QString type = QVTransportRegistry::connectionType(connection);
    std::shared_ptr<QVTransport> transport = QVTransportRegistry::shared().transportFor(type);
    if (!transport)
        FW_LOG_ERROR(QStringLiteral("No transport for the connection type %1").arg(type));
    return transport;
}

void QVConnectionCheck::testConnection(const std::shared_ptr<UploadEngine> &engine, const QString &connectionKey)
{
    MenuBarIcon::update();
    // engine and connectionKey are captured by value, so the engine stays alive until the
    // credentials answer arrives.
    engine->checkCredentialsWith(connectionKey, [engine, connectionKey](bool present) {
        if (!present) {
            // Only missing credentials clean up the engine; the test's other early returns leave
            // it as it is.
            engine->cleanup();
            TransportReport::testFailure(QStringLiteral("Please enter all required credentials first."));
            return;
        }
        if (!QVAppDelegate::shared()->hasInternetConnection()) {
            TransportReport::testFailure(noInternetConnection);
            return;
        }
        TransportReport::testStep(QStringLiteral("Credentials found..."));
        // The test would compete with the running upload for the busy flag and the status icon.
        if (SecureDefaults::shared().value(CoreSettings::isUploading))
            return;

        // The record is read from the engine by key only after the checks have passed.
        const QVariantMap connection = engine->connectionWithKey(connectionKey);
        // A type without a test (and an unknown one) ends after "Credentials found...".
        if (!ConnectorRegistry::shared().descriptor(QVTransportRegistry::connectionType(connection)).hasConnectionTest)
            return;
        // transportOf has already logged a missing transport; the test then ends without a report.
        if (const std::shared_ptr<QVTransport> transport = transportOf(connection))
            transport->testConnection({engine, connection});
    });
}

void QVConnectionCheck::deleteUpload(const std::shared_ptr<UploadEngine> &engine, const QString &connectionKey,
                                     const QVTransport::DeletePart &part, DeleteOutcome::Finished finished)
{
    // Every return below that does not hand it on answers "not deleted".
    auto outcome = std::make_shared<DeleteOutcome>(std::move(finished));
    MenuBarIcon::update();
    // The lambda is mutable so outcome can be moved into the delete request.
    engine->checkCredentialsWith(connectionKey, [engine, connectionKey, part, outcome](bool present) mutable {
        if (!present) {
            Alert::show({QStringLiteral("Required credentials are missing."),
                         QStringLiteral("It seems you have not yet entered all required information in the "
                                        "Connection preferences.")});
            engine->cleanup();
            return;
        }
        const QVariantMap connection = engine->connectionWithKey(connectionKey);
        const std::shared_ptr<QVTransport> transport = transportOf(connection);
        // No alert is shown here; the log line from transportOf is the only trace.
        if (!transport)
            return;
        if (!QVAppDelegate::shared()->hasInternetConnection()) {
            UserNotifications::deliver(QStringLiteral("Error"), noInternetConnection);
            // The transport supplies the advice for its own type, shown under the shared message.
            Alert::show({noInternetConnection, transport->noNetworkText(connection)});
            engine->cleanup();
            return;
        }
        // part.target and part.fileName name what to remove. The outcome moves to the transport,
        // which reports the server's answer through it.
        transport->deleteUpload({engine, connection, part.target, part.fileName, std::move(outcome)});
    });
}
