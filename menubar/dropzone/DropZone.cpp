/*
 * Shows and hides the zone window around drags seen by the X11 drag watch. dragStarted arms a 125
 * ms single-shot timer for a file drag; its timeout reads the drag's types again and shows the
 * window. mouseUp cancels that timer and hides the window, either at once or after the drop
 * arrives. Hiding starts a 10 s timer that deletes the window unless a drag is recorded. Only
 * mouseUp resets the drag state to None, so each drag is judged once.
 */
#include "menubar/dropzone/DropZone.h"

#include "core/SecureDefaults.h"
#include "menubar/dropzone/QVZoneDropView.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/X11DragWatch.h"
#include "settings/panes/PaneSettings.h"
#include "settings/SettingsStrings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace Uploads = SettingsStrings::Uploads;

namespace {

constexpr int showDelayMs = 125;
constexpr int releaseDelayMs = 10000;
constexpr int dropWaitMs = 1000;
constexpr int largeZoneSize = 1;
constexpr int largeLength = 650;
constexpr int smallLength = 250;
constexpr int thickness = 48;
constexpr int sideOverhang = 10;
constexpr int bottomMargin = 50;
constexpr int cornerMargin = 2;

}

DropZone::DropZone(DropRoutine &drops, QObject *parent) : QObject(parent), m_drops(drops)
{
    m_draggingTimer.setSingleShot(true);
    m_draggingTimer.setInterval(showDelayMs);
    connect(&m_draggingTimer, &QTimer::timeout, this, &DropZone::showDraggingWindowForFiles);
    m_dropWaitTimer.setSingleShot(true);
    m_dropWaitTimer.setInterval(dropWaitMs);
    connect(&m_dropWaitTimer, &QTimer::timeout, this, &DropZone::hideDraggingWindow);
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(releaseDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, &DropZone::releaseDraggingWindow);
}

DropZone::~DropZone()
{
    delete m_draggingWindow;
}

void DropZone::setUpZone()
{
    // The watch is kept even when unavailable; it is then left unconnected, so no drag ever
    // reaches dragStarted.
    m_watch = std::make_unique<X11DragWatch>();
    if (!m_watch->isAvailable()) {
        FW_LOG_ERROR(QStringLiteral("Zone: drags in other programs cannot be watched on this desktop"));
        return;
    }
    connect(m_watch.get(), &X11DragWatch::dragStarted, this, &DropZone::dragStarted);
    connect(m_watch.get(), &X11DragWatch::leftButtonReleased, this, &DropZone::mouseUp);
}

void DropZone::dragStarted(bool offersFiles)
{
    // A drag already recorded, with files or not, is not looked at again until the release resets
    // the state; with the zone setting off, nothing is recorded.
    if (!SecureDefaults::shared().value(PaneSettings::zone) || m_draggingType != DraggingType::None)
        return;
    if (!offersFiles) {
        m_draggingType = DraggingType::Ignored;
        return;
    }
    FW_LOG_INFO(QStringLiteral("Dragging started with files"));
    m_draggingType = DraggingType::Files;
    m_draggingTimer.start();
}

void DropZone::mouseUp()
{
    m_draggingType = DraggingType::None;
    // A release within 125 ms of the drag's start stops the timer before the window is ever shown.
    m_draggingTimer.stop();
    // X11 reports the release before the dragging program has made its last move and sent its drop; both need the
    // zone still there to find it under the pointer.
    if (m_draggingWindow && m_draggingWindow->isVisible() && m_draggingWindow->geometry().contains(QCursor::pos()))
        m_dropWaitTimer.start();
    else
        hideDraggingWindow();
}

void DropZone::hideDraggingWindow()
{
    m_dropWaitTimer.stop();
    if (!m_draggingWindow)
        return;
    m_draggingWindow->hide();
    m_releaseTimer.start();
}

QWidget *DropZone::draggingWindow() const
{
    return m_draggingWindow;
}

QRect DropZone::draggingWindowRectWithZonePosition(qint64 position, qint64 size, const QRect &available)
{
    const int length = size == largeZoneSize ? largeLength : smallLength;
    // Positions above 5 lie along the top and the others stand on a side. Only size 1 gives the
    // large length.
    const bool horizontal = position > 5;
    const int width = horizontal ? length : thickness;
    const int height = horizontal ? thickness : length;
    const int left = available.x() - sideOverhang;
    const int right = available.x() + available.width() - width + sideOverhang;
    const int top = available.y();
    const int middle = available.y() + available.height() / 2 - height / 2;
    const int bottom = available.y() + available.height() - bottomMargin - height;
    // Example: area (0,0,1920,1040), position 4 and size 0 give a 48 by 250 window at x = 1920 -
    // 48 + 10 = 1882 and y = 520 - 125 = 395, so 10 pixels lie past the right edge. Values the
    // switch does not list, 0 among them, go to the top of the left edge.
    switch (position) {
    case 1:
        return {left, middle, width, height};
    case 2:
        return {left, bottom, width, height};
    case 3:
        return {right, top, width, height};
    case 4:
        return {right, middle, width, height};
    case 5:
        return {right, bottom, width, height};
    case 6:
        return {available.x() + cornerMargin, top, width, height};
    case 7:
        // Position 7 with size 1 on the same area: 650 by 48 at x = 960 - 325 = 635, y = 0.
        return {available.x() + available.width() / 2 - width / 2, top, width, height};
    case 8:
        return {available.x() + available.width() - width - cornerMargin, top, width, height};
    default:
        return {left, top, width, height};
    }
}

// The types are read again before showing: a source that listed none yet when the drag started may have listed
// them since, and a text drag must not bring the zone.
void DropZone::showDraggingWindowForFiles()
{
    // Without a watch the types cannot be read, and the window shows anyway.
    if (m_watch && !m_watch->dragOffersFiles()) {
        m_draggingType = DraggingType::Ignored;
        return;
    }
    showDraggingWindow();
}

void DropZone::showDraggingWindow()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    const qint64 position = settings.value(PaneSettings::zonePosition);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the area is an empty rectangle at the origin.
    const QRect rect = draggingWindowRectWithZonePosition(position, settings.value(PaneSettings::zoneSize),
                                                          screen ? screen->availableGeometry() : QRect());
    if (!m_draggingWindow) {
        m_draggingWindow = new QVZoneDropView(m_drops);
        // Never the active window: the dragging program keeps the focus, and no window manager moves it back
        // inside the screen.
        m_draggingWindow->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        m_draggingWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        m_draggingWindow->setWindowTitle(QStringLiteral("Ferrywing Zone"));
        connect(m_draggingWindow, &QVZoneDropView::dragEnded, this, &DropZone::zoneDragEnded);
    }
    // Stopping both timers keeps a pending hide or deletion from acting on the window that is
    // being shown again.
    m_dropWaitTimer.stop();
    m_releaseTimer.stop();
    m_draggingWindow->setZonePosition(int(position));
    m_draggingWindow->setGeometry(rect);
    m_draggingWindow->show();
    m_draggingWindow->raise();
}

void DropZone::zoneDragEnded()
{
    // Only a release over the zone starts the drop wait; a drop or a leave before the release
    // leaves the window up until mouseUp.
    if (m_dropWaitTimer.isActive())
        hideDraggingWindow();
}

void DropZone::releaseDraggingWindow()
{
    // While a drag is recorded the window is kept, and the timer is not restarted here, so the
    // window stays until the next hide. deleteLater lets an event already under way finish first.
    if (m_draggingType != DraggingType::None || !m_draggingWindow)
        return;
    m_draggingWindow->deleteLater();
    m_draggingWindow = nullptr;
}
