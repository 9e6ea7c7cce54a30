#pragma once

#include "core/connections/ConnectionStore.h"
#include "upload/UploadHost.h"

#include <QMutex>

#include <atomic>

// The program around the engine in the suites (upload/UploadHost.h): the connections in the shared settings, an
// Internet connection that a test turns off, the running upload's record, and a chooser the test plays.
class FakeUploadHost : public UploadHost
{
public:
    using Chooser = std::function<void(ConnectionChoice choice)>;

    FakeUploadHost();

    ConnectionStore &connectionStore() override;
    bool hasInternetConnection() const override;
    QVariantMap uploadInProgress() const override;
    void setUploadInProgress(const QVariantMap &record) override;
    void showConnectionChooser(ConnectionChoice choice) override;
    void openConnectionSettings() override;

    void setOnline(bool online);
    // Empty: every choice is answered with no connection, as the program does without a chooser.
    void setConnectionChooser(Chooser chooser);
    int connectionSettingsOpened() const;

private:
    ConnectionStore m_connections;
    std::atomic<bool> m_online{true};
    mutable QMutex m_mutex;
    QVariantMap m_uploadInProgress;
    Chooser m_chooser;
    std::atomic<int> m_connectionSettingsOpened{0};
};
