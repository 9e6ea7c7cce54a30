#pragma once

#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "core/sync/QVSync.h"
#include "core/sync/QVSyncDriver.h"
#include "core/sync/SyncContext.h"
#include "core/sync/SyncSignIn.h"
#include "platform/plist/UserDefaults.h"

#include <QTemporaryDir>

#include <atomic>

// One machine of the account: its own settings, history, application-support folder and keychain items, with a
// sync client and driver pointed at the fake service.
class SyncMachine
{
public:
    SyncMachine(const QString &name, const QString &serviceAddress);

    // Signs in as the sync pane does and waits for the answer (and for the initial set when signed in).
    SyncSignIn::Outcome signIn(const QString &email, const QString &password);
    // A finished upload as the status-item controller records it: stored, then handed to sync. The extra fields
    // replace or add to those of an SSH upload.
    QVariantMap recordUpload(const QString &identifier, const QString &fileName, const QVariantMap &extra = {});
    // Pulls once and waits until the merge has ended; false when it did not end in time.
    bool pull();
    // Waits for the driver's status to show this message.
    bool waitForStatus(const QString &message, int timeoutMs = 10000) const;
    bool hasEntry(const QString &identifier);
    QString thumbnailPath(const QString &identifier) const;
    QString passPhrase() const;
    // Through the client, as a sign-in or sign-out does, and waits until the keychain holds it.
    void setPassPhrase(const QString &passPhrase);
    void settleKeychain() const;

    QTemporaryDir root;
    UserDefaults defaults;
    SecureDefaults secureDefaults;
    HistoryStore history;
    std::atomic_bool online{true};
    SyncContext context;
    QVSync client;
    QVSyncDriver driver;
};
