#include "capture/ScreenRecording/QVScreenRecordWindowController.h"

#include "capture/ScreenRecording/QVScreenCapture.h"
#include "capture/ScreenRecording/QVScreenRecordingWindow.h"
#include "capture/ScreenRecording/RecordingStrings.h"
#include "platform/desktop/Alert.h"

#include <QGuiApplication>
#include <QScreen>

QVScreenRecordWindowController::QVScreenRecordWindowController() = default;

QVScreenRecordWindowController::~QVScreenRecordWindowController()
{
    if (m_window)
        windowWillClose();
}

void QVScreenRecordWindowController::showWindow()
{
    // The X server or the Wayland desktop's portal records the screen; other platforms have neither.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) {
        Alert::show({RecordingStrings::needsX11, {}});
        return;
    }
    if (!m_window) {
        windowDidLoad();
        return;
    }
    m_recording->windowShownAgain();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QVScreenRecordWindowController::reopened()
{
    if (m_recording && m_recording->hidesWindows())
        showWindow();
}

// The window is shown before the selection starts, so the overlays come above it.
void QVScreenRecordWindowController::windowDidLoad()
{
    m_window = std::make_unique<QVScreenRecordingWindow>();
    m_recording = std::make_unique<QVScreenCapture>(m_window.get());
    m_recording->setDelegate([this] { closeWindow(); });
    connect(m_window.get(), &QVScreenRecordingWindow::closing, this, &QVScreenRecordWindowController::windowWillClose);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        m_window->move(visible.x() + visible.width() - m_window->width(), visible.y());
    }
    m_window->show();
    m_recording->windowControllerDidLoadNib();
}

void QVScreenRecordWindowController::closeWindow()
{
    if (!m_window)
        return;
    m_recording->cancelSelection();
    m_window->hide();
    windowWillClose();
}

// Called from the window's and the recorder's own handlers, so both go once those have returned.
void QVScreenRecordWindowController::windowWillClose()
{
    if (!m_window)
        return;
    m_recording->forceStop();
    m_recording->close();
    m_window->disconnect(this);
    m_recording.release()->deleteLater();
    m_window.release()->deleteLater();
}
