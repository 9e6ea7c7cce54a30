/*
 * Counts uploads on the main thread and, when a session ends, sends a single "Success" notice. The
 * notice names the file if only one was uploaded, and gives the count if there were more.
 */
#include "core/app/SuccessNotice.h"

#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/UserNotifications.h"

#include <utility>

void SuccessNotice::uploaded(const QString &originalFilename)
{
    ++m_count;
    m_lastName = originalFilename;
}

void SuccessNotice::sessionEnded()
{
    // Both values are reset before the checks, so counting starts anew even when no notice goes
    // out. For example, three uploads give "3 files successfully uploaded!".
    const int count = std::exchange(m_count, 0);
    const QString name = std::exchange(m_lastName, {});
    // Returns without a notice when nothing was uploaded or when the notifications setting reads
    // true.
    if (count == 0 || SecureDefaults::shared().value(CoreSettings::notifications))
        return;
    UserNotifications::deliver(QStringLiteral("Success"),
                               count == 1 ? QStringLiteral("%1 successfully uploaded!").arg(name)
                                          : QStringLiteral("%1 files successfully uploaded!").arg(count));
}
