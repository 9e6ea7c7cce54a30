/*
 * Delivers desktop notifications either to a replaceable sink or to the freedesktop Notify method
 * on the session bus. deliver copies the sink under a mutex and calls it on the caller's thread.
 * Without a sink it hands the sending to Dispatch::main, and the call is then made asynchronously;
 * a watcher parented to the application logs any error and deletes itself.
 */
#include "platform/desktop/UserNotifications.h"

#include "platform/base/Dispatch.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <mutex>

namespace {

// A missing or hanging notification service must not keep replies pending for long.
constexpr int callTimeLimitMilliseconds = 5000;

std::mutex &sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// This function-local static is built on first use; every read and write of it happens under
// sinkMutex.
UserNotifications::Sink &customSink()
{
    static UserNotifications::Sink sink;
    return sink;
}

QDBusMessage notifyCall(const QString &title, const QString &text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify takes the application name, the id to replace, the icon, the summary, the body, the
    // actions, the hints and the timeout, in that order: 0 asks for a new notification, and -1
    // leaves the duration to the server.
    const quint32 replacesNothing = 0;
    const qint32 serverDefaultTimeout = -1;
    // The program's desktop entry, whose icon has its name: the desktop shows that icon and groups the
    // notifications under the entry.
    const QString entry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    call << FileLocations::applicationName() << replacesNothing << entry << title << text << QStringList() << hints
         << serverDefaultTimeout;
    return call;
}

// On the main thread, whose event loop receives the reply; the caller never waits.
void sendToNotificationService(const QString &title, const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        FW_LOG_WARNING(QStringLiteral("Notification not shown, no session bus: %1").arg(bus.lastError().message()));
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notifyCall(title, text), callTimeLimitMilliseconds),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            FW_LOG_WARNING(QStringLiteral("Notification not shown: %1").arg(finished->error().message()));
        finished->deleteLater();
    });
}

}

void UserNotifications::deliver(const QString &title, const QString &text)
{
    // The sink is copied out so that it runs without the lock held; a sink that calls setSink or
    // deliver therefore cannot deadlock on the non-recursive mutex.
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = customSink();
    }
    if (sink) {
        sink(title, text);
        return;
    }
    // Title and text are captured by value because the send may run after this call returns.
    Dispatch::main([title, text] { sendToNotificationService(title, text); });
}

void UserNotifications::setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    customSink() = std::move(sink);
}
