/*
 * Runs the common first half of every connection test and remote delete. It builds a frame, asks
 * the keyring whether the connection's credentials are present, and on the main thread goes on
 * through the network and running-upload checks before handing the frame to the transport of the
 * connection's type. Each frame is made through create(), which subscribes it to the abort event
 * through a weak pointer, so the subscription never keeps it alive. The shared_ptr captured by the
 * keyring callback keeps the frame alive until that answer arrives; after that only the transport
 * holds it. A delete's DeleteOutcome travels with the frame, and a path that drops it unconfirmed
 * answers "not deleted".
 */
#include "upload/contract/TestAndDeleteFrame.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/CredentialCheck.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/contract/TransportReport.h"
#include "upload/UploadHost.h"

namespace {

const QString noInternetConnection = QStringLiteral("There seems to be no Internet connection available right now.");

QVariantMap connectionWithKey(const TestAndDeleteFrame &frame, const QString &connectionKey)
{
    return frame.host().connectionStore().connectionWithKey(connectionKey);
}

// checked runs on the main thread after this call returned; a key without a record is Missing.
void checkCredentials(const TestAndDeleteFrame &frame, const QString &connectionKey,
                      std::function<void(bool present)> checked)
{
    // The callback is moved into the completion handler and receives true only for Present;
    // Missing and any other status become false.
    CredentialCheck::check(connectionWithKey(frame, connectionKey),
                           [checked = std::move(checked)](const CredentialCheck::Result &result) {
                               checked(result.status == CredentialCheck::Status::Present);
                           });
}

}

TestAndDeleteFrame::TestAndDeleteFrame() = default;

std::shared_ptr<TestAndDeleteFrame> TestAndDeleteFrame::create()
{
    std::shared_ptr<TestAndDeleteFrame> frame(new TestAndDeleteFrame);
    // Held weakly: a frame observes "abortUpload" exactly as long as it lives.
    std::weak_ptr<TestAndDeleteFrame> weakFrame = frame;
    // The observer is stored in the frame, so the subscription lasts exactly as long as the frame
    // keeps it.
    frame->m_abortObserver = CoreEvents::onAbortUpload([weakFrame] {
        if (const std::shared_ptr<TestAndDeleteFrame> strongFrame = weakFrame.lock())
            strongFrame->setAbortUpload(true);
    });
    return frame;
}

bool TestAndDeleteFrame::abortUpload() const
{
    return m_abortUpload;
}

void TestAndDeleteFrame::setAbortUpload(bool abortUpload)
{
    m_abortUpload = abortUpload;
}

// A test or delete holds neither the busy flag nor an in-progress record, which belong to an upload that may be
// running meanwhile.
void TestAndDeleteFrame::cleanup()
{
    // The flag is read now and copied into the task, so the icon update follows the abort state at
    // the moment of the call, not when the main thread later runs the task.
    Dispatch::main([aborted = m_abortUpload.load()] {
        CoreEvents::reloadPopover();
        if (aborted)
            CoreEvents::updateMenuBarIcon();
    });
}

UploadHost &TestAndDeleteFrame::host() const
{
    return UploadHost::installed();
}

std::shared_ptr<QVTransport> TestAndDeleteFrame::transportOf(const QVariantMap &connection)
{
    // An unknown type yields an empty pointer; callers then return quietly once the error has been
    // logged.
    const QString type = ConnectorRegistry::connectionType(connection);
    std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(type);
    if (!transport)
        FW_LOG_ERROR(QStringLiteral("No transport for the connection type %1").arg(type));
    return transport;
}

std::weak_ptr<const TestAndDeleteFrame> TestAndDeleteFrame::testConnectionWith(const QString &connectionKey)
{
    MenuBarIcon::update();
    const std::shared_ptr<TestAndDeleteFrame> frame = create();
    // Capturing frame by value keeps it alive until the keyring answers, even though the caller
    // gets only a weak pointer.
    checkCredentials(*frame, connectionKey,
                     [frame, connectionKey](bool present) { frame->testChecked(present, connectionKey); });
    return frame;
}

void TestAndDeleteFrame::testChecked(bool present, const QString &connectionKey)
{
    if (!present) {
        cleanup();
        TransportReport::testFailure(QStringLiteral("Please enter all required credentials first."));
        return;
    }
    if (!host().hasInternetConnection()) {
        TransportReport::testFailure(noInternetConnection);
        return;
    }
    TransportReport::testStep(QStringLiteral("Credentials found..."));
    // The test would compete with the running upload for the busy flag and the status icon.
    if (SecureDefaults::shared().value(CoreSettings::isUploading))
        return;

    const QVariantMap connection = connectionWithKey(*this, connectionKey);
    // A type without a test (and an unknown one) ends after "Credentials found...".
    if (!ConnectorRegistry::shared().descriptor(ConnectorRegistry::connectionType(connection)).hasConnectionTest)
        return;
    // shared_from_this() works because every frame is made by create() as a shared_ptr; from here
    // the transport holds the frame.
    if (const std::shared_ptr<QVTransport> transport = transportOf(connection))
        transport->testConnection({shared_from_this(), connection});
}

std::weak_ptr<const TestAndDeleteFrame> TestAndDeleteFrame::deleteUpload(const QVTransport::DeletePart &part,
                                                                         const QString &connectionKey,
                                                                         DeleteOutcome::Finished finished)
{
    // Every return below that does not hand it on answers "not deleted".
    auto outcome = std::make_shared<DeleteOutcome>(std::move(finished));
    MenuBarIcon::update();
    const std::shared_ptr<TestAndDeleteFrame> frame = create();
    // The lambda is mutable so that the outcome can be moved into deleteChecked instead of being
    // copied.
    checkCredentials(*frame, connectionKey, [frame, connectionKey, part, outcome](bool present) mutable {
        frame->deleteChecked(present, connectionKey, part, std::move(outcome));
    });
    return frame;
}

void TestAndDeleteFrame::deleteChecked(bool present, const QString &connectionKey, const QVTransport::DeletePart &part,
                                       std::shared_ptr<DeleteOutcome> outcome)
{
    if (!present) {
        Alert::show({QStringLiteral("Required credentials are missing."),
                     QStringLiteral("It seems you have not yet entered all required information in the Connection "
                                    "preferences.")});
        cleanup();
        return;
    }
    const QVariantMap connection = connectionWithKey(*this, connectionKey);
    const std::shared_ptr<QVTransport> transport = transportOf(connection);
    // With no transport the function returns without an alert; dropping outcome here then answers
    // "not deleted".
    if (!transport)
        return;
    if (!host().hasInternetConnection()) {
        UserNotifications::deliver(QStringLiteral("Error"), noInternetConnection);
        Alert::show({noInternetConnection, transport->noNetworkText(connection)});
        cleanup();
        return;
    }
    // The outcome moves into the target, so from here only the transport can confirm it.
    transport->deleteUpload({shared_from_this(), connection, part.target, part.fileName, std::move(outcome)});
}
