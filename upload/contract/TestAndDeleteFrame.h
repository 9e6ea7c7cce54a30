#pragma once

#include "platform/base/NotificationCenter.h"
#include "upload/contract/DeleteOutcome.h"
#include "upload/contract/QVTransport.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

class UploadHost;

// The connection test and remote delete frame: `testConnectionWith:` and the delete forms
// (`deleteFromServer:andConnection:` and its kin) that the upload engine `QVSSHUpload` offers besides uploading.
// The checks every test and delete passes before anything goes to a server (credentials, network, a running upload),
// and the hand-over to the transport of the connection's type. Both start from the main thread and return at once:
// the checks go on once the keyring has answered, and the transports move their blocking work elsewhere.
//
// One frame per test or delete, held by the transport while it works on it; it observes "abortUpload" as long as it
// lives, so a step stays quiet once the user has stopped the upload running beside it.
class TestAndDeleteFrame : public std::enable_shared_from_this<TestAndDeleteFrame>
{
public:
    // Both return the frame they run in, which expires once the work has let go of it.
    // A test reports only through "testProgressNotification".
    static std::weak_ptr<const TestAndDeleteFrame> testConnectionWith(const QString &connectionKey);
    // One part of an earlier upload. The outcome reaches the user through the status icon, alerts and
    // notifications; finished, when given, also tells the caller, on the main thread, whether the server confirmed.
    static std::weak_ptr<const TestAndDeleteFrame> deleteUpload(const QVTransport::DeletePart &part,
                                                                const QString &connectionKey,
                                                                DeleteOutcome::Finished finished = {});
    // The transport of the connection's type; empty (logged) when there is none.
    static std::shared_ptr<QVTransport> transportOf(const QVariantMap &connection);

    TestAndDeleteFrame(const TestAndDeleteFrame &) = delete;
    TestAndDeleteFrame &operator=(const TestAndDeleteFrame &) = delete;

    bool abortUpload() const;
    void setAbortUpload(bool abortUpload);
    // The same flag, for blocking requests that poll it while they wait.
    const std::atomic<bool> &abortFlag() const { return m_abortUpload; }
    // Ends a test or delete: the popover reloads, and after an abort the status icon too.
    void cleanup();
    // The program around the test or delete (upload/UploadHost.h), as it was handed to upload/ at launch.
    UploadHost &host() const;

private:
    TestAndDeleteFrame();
    static std::shared_ptr<TestAndDeleteFrame> create();
    // The steps after the keyring has answered, on the main thread.
    void testChecked(bool present, const QString &connectionKey);
    void deleteChecked(bool present, const QString &connectionKey, const QVTransport::DeletePart &part,
                       std::shared_ptr<DeleteOutcome> outcome);

    NotificationCenter::Observer m_abortObserver;
    std::atomic<bool> m_abortUpload{false};
};
