/*
 * Counts successful uploads under a mutex and delivers one Success notification for them once the
 * queue setting is empty, naming the file when only one was counted.
 */
#include "upload/engine/SuccessNotice.h"

#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/UserNotifications.h"

#include <QMutex>

#include <utility>

namespace {

// The uploads of the running queue not told yet.
struct Untold
{
    QMutex mutex;
    int count = 0;
    QString lastName;
};

Untold &untold()
{
    // Allocated and never deleted, so the state is never destroyed at exit.
    static Untold *const state = new Untold;
    return *state;
}

bool queueWaits()
{
    return !SecureDefaults::shared().value(CoreSettings::queue).isEmpty();
}

void tell(int count, const QString &name)
{
    if (count == 0 || SecureDefaults::shared().value(CoreSettings::notifications))
        return;
    UserNotifications::deliver(QStringLiteral("Success"),
                               count == 1 ? QStringLiteral("%1 successfully uploaded!").arg(name)
                                          : QStringLiteral("%1 files successfully uploaded!").arg(count));
}

// Tells what is untold once no file waits any more.
void tellUnlessQueued()
{
    Untold &state = untold();
    QMutexLocker lock(&state.mutex);
    // While files wait, the count and name stay for a later call; a failed upload also calls here,
    // so the queue's tally is still told.
    if (queueWaits())
        return;
    const int count = std::exchange(state.count, 0);
    const QString name = std::exchange(state.lastName, {});
    // The lock is released before the notification is delivered.
    lock.unlock();
    tell(count, name);
}

}

void SuccessNotice::uploaded(const QString &originalFilename)
{
    {
        Untold &state = untold();
        QMutexLocker lock(&state.mutex);
        ++state.count;
        state.lastName = originalFilename;
    }
    tellUnlessQueued();
}

void SuccessNotice::uploadFailed()
{
    tellUnlessQueued();
}
