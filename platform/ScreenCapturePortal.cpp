/*
 * Takes screenshots through the desktop portal over D-Bus and hands each result to the caller's
 * completion. capture makes a random token, works out the request object path the portal will use
 * for it, stores the completion under that path and subscribes to its Response signal before
 * making the asynchronous call. The Response reaches requestAnswered, and resultOf turns its code
 * and results into an image or an error text. A failed call is routed through finish as well.
 * finish removes the pending entry and unsubscribes before calling the completion, so each path
 * completes at most once.
 */
#include "platform/ScreenCapturePortal.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

// Any other response code is treated as a failure by resultOf.
enum PortalResponse : uint { Success = 0, Cancelled = 1 };

QString unreachableText(const QString &reason)
{
    return QStringLiteral("The desktop's screenshot service (xdg-desktop-portal) is not available: %1\n\nInstall "
                          "xdg-desktop-portal with the back end of your desktop, for example xdg-desktop-portal-gnome "
                          "or xdg-desktop-portal-kde.")
        .arg(reason);
}

}

ScreenCapturePortal::ScreenCapturePortal(QDBusConnection bus) : m_bus(std::move(bus))
{
}

void ScreenCapturePortal::capture(Area area, Completion done)
{
    if (!m_bus.isConnected()) {
        finishLater(std::move(done), {{}, unreachableText(QStringLiteral("there is no D-Bus session bus."))});
        return;
    }
    // A fresh token gives each request its own path, so captures running at the same time each
    // reach their own completion.
    const QString token = QStringLiteral("ferrywing%1").arg(QRandomGenerator::system()->generate());
    const QString expectedPath = requestPath(token);
    // Followed before the call, so an answer that comes at once is not missed. The path is the one portals since
    // version 0.9 (2018) use for a request with this token.
    m_pending.insert(expectedPath, std::move(done));
    follow(expectedPath);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface, QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("modal"), true},
                              {QStringLiteral("interactive"), area == Area::Selection}};
    // An empty parent-window identifier, then the options.
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Only a call error completes the request here. A successful reply just returns the request
    // handle, and the picture arrives later through Response.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expectedPath] {
        watcher->deleteLater();
        if (watcher->isError())
            finish(expectedPath, {{}, unreachableText(watcher->error().message())});
    });
}

void ScreenCapturePortal::requestAnswered(const QDBusMessage &response)
{
    const QList<QVariant> arguments = response.arguments();
    // Responses for paths not pending, or with fewer than the code and results arguments, are
    // ignored.
    if (!m_pending.contains(response.path()) || arguments.size() < 2)
        return;
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    finish(response.path(), resultOf(arguments.at(0).toUInt(), results));
}

QString ScreenCapturePortal::requestPath(const QString &token) const
{
    // Drops the leading ':' and replaces dots, so unique name ":1.42" gives
    // "/org/freedesktop/portal/desktop/request/1_42/ferrywing<number>".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
}

void ScreenCapturePortal::follow(const QString &path)
{
    m_bus.connect(portalService, path, requestInterface, responseSignal, this, SLOT(requestAnswered(QDBusMessage)));
}

void ScreenCapturePortal::unfollow(const QString &path)
{
    m_bus.disconnect(portalService, path, requestInterface, responseSignal, this, SLOT(requestAnswered(QDBusMessage)));
}

void ScreenCapturePortal::finish(const QString &path, const Result &result)
{
    // Makes a second completion for the same path, such as a call error arriving after the
    // Response, do nothing.
    if (!m_pending.contains(path))
        return;
    // The entry is taken out before the completion runs, so a new capture started from inside it
    // finds a consistent map.
    const Completion done = m_pending.take(path);
    unfollow(path);
    done(result);
}

// The portal saves the picture in a file of its own for this request; it is read and then removed, so a capture
// leaves nothing behind (and no folder watch takes it for a screenshot of the desktop's own).
ScreenCapture::Result ScreenCapturePortal::resultOf(uint response, const QVariantMap &results)
{
    if (response == Cancelled)
        return {};
    if (response != Success)
        return {{}, QStringLiteral("The desktop's screenshot service could not take the screenshot.")};
    const QString path = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
    QImage image(path);
    if (image.isNull())
        return {{}, QStringLiteral("The screenshot taken by the desktop could not be read from \"%1\".").arg(path)};
    QFile::remove(path);
    // Resets the ratio to 1 so callers treat the image as one device pixel per image pixel.
    image.setDevicePixelRatio(1.0);
    return {image, {}};
}
