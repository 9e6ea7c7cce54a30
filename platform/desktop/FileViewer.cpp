/*
 * Sends ShowItems on the session bus and returns at once. A watcher waits up to five seconds; on
 * an error reply or a timeout it logs the failure and opens the folder instead.
 */
#include "platform/desktop/FileViewer.h"

#include "platform/base/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// A file manager that is not running is started by the bus first; longer than this means none will answer.
constexpr int showItemsTimeoutMs = 5000;

void openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}

void FileViewer::reveal(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus the call could never be answered, so the folder opens at once.
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    // The watcher has no parent; the finished handler deletes it, so it lives until the answer or
    // the timeout.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher *finished) {
        if (finished->isError()) {
            FW_LOG_WARNING(QStringLiteral("No file manager showed %1: %2").arg(path, finished->error().message()));
            openFolder(path);
        }
        finished->deleteLater();
    });
}
