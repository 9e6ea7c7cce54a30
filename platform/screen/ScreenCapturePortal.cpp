#include "platform/screen/ScreenCapturePortal.h"

#include "platform/base/Log.h"
#include "platform/desktop/CurrentDesktop.h"
#include "platform/desktop/PortalRequest.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// What the desktop in use needs: on wlroots desktops the portal offers screenshots only with a back end that can ask
// the user's permission (GTK's), and the wlroots back end takes them with grim, and an area with slurp.
QString installAdvice()
{
    switch (CurrentDesktop::family()) {
    case CurrentDesktop::Family::Wlroots:
        return QStringLiteral("On sway and other wlroots desktops, install xdg-desktop-portal-wlr with "
                              "xdg-desktop-portal-gtk, grim and slurp.");
    case CurrentDesktop::Family::Gnome:
        return QStringLiteral("Install xdg-desktop-portal-gnome, the portal's back end for GNOME.");
    case CurrentDesktop::Family::Kde:
        return QStringLiteral("Install xdg-desktop-portal-kde, the portal's back end for KDE Plasma.");
    case CurrentDesktop::Family::Other:
        break;
    }
    return QStringLiteral("Install xdg-desktop-portal with the back end of your desktop, for example "
                          "xdg-desktop-portal-gnome or xdg-desktop-portal-kde; on sway and other wlroots desktops, "
                          "xdg-desktop-portal-wlr with xdg-desktop-portal-gtk, grim and slurp.");
}

// The bus's own words are for the log; the user learns what to install.
QString unreachableText(const QString &reason)
{
    FW_LOG_ERROR(QStringLiteral("The screenshot portal is not available: %1").arg(reason));
    return QStringLiteral("The desktop's screenshot service (xdg-desktop-portal) is not available.\n\n")
           + installAdvice();
}

// The wlroots back end runs grim for the picture and slurp for the area, which Debian's package brings neither of;
// without them it only answers that it failed.
QString failedText(ScreenCapture::Area area)
{
    const QString failed = QStringLiteral("The desktop's screenshot service could not take the screenshot.");
    if (CurrentDesktop::family() != CurrentDesktop::Family::Wlroots)
        return failed;
    QStringList tools{QStringLiteral("grim")};
    if (area == ScreenCapture::Area::Selection)
        tools << QStringLiteral("slurp");
    QStringList missing;
    for (const QString &tool : std::as_const(tools)) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    }
    if (missing.isEmpty())
        return failed;
    return QStringLiteral("The desktop's screenshot service could not take the screenshot: %1 %2 not installed.\n\n"
                          "On sway and other wlroots desktops, xdg-desktop-portal-wlr takes screenshots with grim, "
                          "and an area with slurp as well, but does not bring them along: install %1.")
        .arg(missing.join(QLatin1String(" and ")), missing.size() == 1 ? QLatin1String("is") : QLatin1String("are"));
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
    PortalRequest::send(
        m_bus, screenshotInterface, QStringLiteral("Screenshot"), {QString()}, options,
        [area, done = std::move(done)](const PortalRequest::Answer &answer) {
            done(answer.error.isEmpty() ? resultOf(area, answer.response, answer.results)
                                        : Result{{}, unreachableText(answer.error)});
        },
        this);
}

// The portal saves the picture in a file of its own for this request; it is read and then removed, so a capture
// leaves nothing behind (and no folder watch takes it for a screenshot of the desktop's own).
ScreenCapture::Result ScreenCapturePortal::resultOf(Area area, uint response, const QVariantMap &results)
{
    if (response == PortalRequest::Cancelled)
        return {};
    if (response != PortalRequest::Success)
        return {{}, failedText(area)};
    const QString path = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
    QImage image(path);
    if (image.isNull())
        return {{}, QStringLiteral("The screenshot taken by the desktop could not be read from \"%1\".").arg(path)};
    QFile::remove(path);
    image.setDevicePixelRatio(1.0);
    return {image, {}};
}
