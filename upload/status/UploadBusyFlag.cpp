/*
 * Pairs the "isUploading" default with a process-wide ticket. acquire sets the flag inside one
 * update call and stores a fresh ticket in holder. releaseLater clears the flag on the main thread
 * only while holder still equals that ticket.
 */
#include "upload/status/UploadBusyFlag.h"

#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Dispatch.h"
#include "platform/plist/UserDefaults.h"

#include <atomic>

namespace {

std::atomic<quint64> holder{0};
std::atomic<quint64> nextTicket{1};

}

quint64 UploadBusyFlag::acquire()
{
    quint64 ticket = 0;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.update(CoreSettings::isUploading.key, [&ticket](const QVariant &current) {
        // The flag is already set by someone else: the value stays true and ticket stays 0.
        if (current.toBool())
            return QVariant(true);
        ticket = nextTicket++;
        holder = ticket;
        return QVariant(true);
    });
    defaults.synchronize();
    return ticket;
}

void UploadBusyFlag::releaseLater(quint64 ticket)
{
    if (ticket == 0)
        return;
    Dispatch::main([ticket] {
        quint64 expected = ticket;
        // This fails once holder no longer equals the ticket, and then the flag is left as it is.
        if (!holder.compare_exchange_strong(expected, 0))
            return;
        SecureDefaults &settings = SecureDefaults::shared();
        settings.setValue(CoreSettings::isUploading, false);
        settings.defaults().synchronize();
    });
}
