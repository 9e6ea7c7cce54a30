#include "platform/screen/ScreenCapturePortal.h"

#include "platform/desktop/PortalRequest.h"

#include <QFile>
#include <QUrl>

namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

QString unreachableText(const QString &reason)
{
    // The portal offers screenshots on wlroots desktops only with a back end that can ask the user's permission
    // (GTK's); the wlroots back end takes them with grim, and an area with slurp.
    return QStringLiteral("The desktop's screenshot service (xdg-desktop-portal) is not available: %1\n\nInstall "
                          "xdg-desktop-portal with the back end of your desktop, for example xdg-desktop-portal-gnome "
                          "or xdg-desktop-portal-kde; on sway and other wlroots desktops, xdg-desktop-portal-wlr with "
                          "xdg-desktop-portal-gtk, grim and slurp.")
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
    const QVariantMap options{{QStringLiteral("modal"), true}, {QStringLiteral("interactive"), area == Area::Selection}};
    PortalRequest::send(m_bus, screenshotInterface, QStringLiteral("Screenshot"), {QString()}, options,
                        [done = std::move(done)](const PortalRequest::Answer &answer) {
                            done(answer.error.isEmpty() ? resultOf(answer.response, answer.results)
                                                        : Result{{}, unreachableText(answer.error)});
                        }, this);
}

// The portal saves the picture in a file of its own for this request; it is read and then removed, so a capture
// leaves nothing behind (and no folder watch takes it for a screenshot of the desktop's own).
ScreenCapture::Result ScreenCapturePortal::resultOf(uint response, const QVariantMap &results)
{
    if (response == PortalRequest::Cancelled)
        return {};
    if (response != PortalRequest::Success)
        return {{}, QStringLiteral("The desktop's screenshot service could not take the screenshot.")};
    const QString path = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
    QImage image(path);
    if (image.isNull())
        return {{}, QStringLiteral("The screenshot taken by the desktop could not be read from \"%1\".").arg(path)};
    QFile::remove(path);
    image.setDevicePixelRatio(1.0);
    return {image, {}};
}
