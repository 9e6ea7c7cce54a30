/*
 * Grabs the screen through Qt. It then either hands back the whole picture or opens a selection
 * overlay over that frozen picture and cuts out the area the user picks.
 */
#include "platform/screen/ScreenCaptureX11.h"

#include "platform/screen/ScreenSelectionOverlay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

// Setting the ratio to 1.0 makes the image's logical size equal its pixel size, as Result's device
// pixels require.
QImage inDevicePixels(const QPixmap &picture)
{
    QImage image = picture.toImage();
    image.setDevicePixelRatio(1.0);
    return image;
}

}

void ScreenCaptureX11::capture(Area area, Completion done)
{
    // One selection at a time: a second request while the overlay is open is dropped.
    if (m_overlay) {
        finishLater(std::move(done), {});
        return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (area == Area::Selection) {
        // For a selection the screen under the mouse is used; when the cursor is over no screen,
        // it falls back to the primary screen.
        if (QScreen *underCursor = QGuiApplication::screenAt(QCursor::pos()))
            screen = underCursor;
    }
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    if (picture.isNull()) {
        finishLater(std::move(done), {{}, QStringLiteral("The X server did not hand out the contents of the screen.")});
        return;
    }
    if (area == Area::WholeScreen) {
        finishLater(std::move(done), {inDevicePixels(picture), {}});
        return;
    }

    // m_overlay is a QPointer, so it becomes null once the overlay is destroyed, and the check at
    // the top then lets the next capture through.
    m_overlay = new ScreenSelectionOverlay(picture, screen->geometry());
    QObject::connect(m_overlay, &ScreenSelectionOverlay::selected, [picture, done](const QRect &area) {
        done({inDevicePixels(picture.copy(area)), {}});
    });
    QObject::connect(m_overlay, &ScreenSelectionOverlay::cancelled, [done] { done({}); });
    m_overlay->start();
}
