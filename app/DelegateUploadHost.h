#pragma once

#include "upload/UploadHost.h"

class QVAppDelegate;

// The application delegate as the host of uploads, tests and deletes (upload/UploadHost.h).
class DelegateUploadHost : public UploadHost
{
public:
    explicit DelegateUploadHost(QVAppDelegate &delegate);

    ConnectionStore &connectionStore() override;
    bool hasInternetConnection() const override;
    QVariantMap uploadInProgress() const override;
    void setUploadInProgress(const QVariantMap &record) override;
    void showConnectionChooser(ConnectionChoice choice) override;
    void openConnectionSettings() override;

private:
    QVAppDelegate &m_delegate;
};
