#pragma once

#include "core/app/QVAppDelegate.h"
#include "core/history/QVUpload.h"
#include "platform/desktop/Alert.h"
#include "tests/core/sync/FakeSyncService.h"
#include "tests/core/sync/SyncMachine.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

// The fake service with two machines of the account, neither signed in yet. The application delegate hands the
// history's deletes to the machine named by pushDeletesFrom(). Alerts and user notifications are recorded.
class SyncFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void signInBoth();
    void pushDeletesFrom(SyncMachine &machine);
    // The user deletes the entry from the history window of the machine.
    void deleteFromHistory(SyncMachine &machine, const QString &identifier);
    // Writes a medium thumbnail of the given size for the entry.
    void writeThumbnail(SyncMachine &machine, const QString &identifier, QSize size);

    std::unique_ptr<FakeSyncService> service;
    std::unique_ptr<SyncMachine> first;
    std::unique_ptr<SyncMachine> second;
    std::unique_ptr<QVAppDelegate> delegate;
    QStringList alerts;
    QStringList notifications;
};
