#pragma once

#include "core/sync/QVSync.h"
#include "core/sync/QVSyncDriver.h"
#include "core/sync/SyncContext.h"

class QVAppDelegate;

// History sync of this machine: the client and driver over the program's own settings, history and keychain,
// plugged into the delegate's launch steps, its "doSync" handler and the history's changes.
class SyncSetUp
{
public:
    explicit SyncSetUp(QVAppDelegate &delegate);
    ~SyncSetUp();

private:
    QVAppDelegate &m_delegate;
    SyncContext m_context;
    QVSync m_client;
    QVSyncDriver m_driver;
};
