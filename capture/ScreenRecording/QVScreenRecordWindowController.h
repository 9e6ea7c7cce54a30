#pragma once

#include "core/app/QVWindowController.h"

#include <QObject>

#include <memory>

class QVScreenCapture;
class QVScreenRecordingWindow;

// Opens the screen recording window with its recorder, placed at the top right of the main screen, and ties the
// window's closing to the recorder: a running recording is thrown away, and the next opening makes both anew.
class QVScreenRecordWindowController : public QObject, public QVWindowController
{
    Q_OBJECT
public:
    QVScreenRecordWindowController();
    ~QVScreenRecordWindowController() override;

    void showWindow() override;
    // The way back to a recording whose windows are out of sight, for a user without the command's shortcut.
    void reopened() override;
    QVScreenRecordingWindow *window() const { return m_window.get(); }
    QVScreenCapture *recording() const { return m_recording.get(); }

    void closeWindow();

private:
    void windowDidLoad();
    void windowWillClose();

    std::unique_ptr<QVScreenRecordingWindow> m_window;
    std::unique_ptr<QVScreenCapture> m_recording;
};
