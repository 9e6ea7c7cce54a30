#pragma once

#include "capture/ScreenRecording/HiddenWindows.h"
#include "capture/ScreenRecording/RecordingOptions.h"
#include "platform/screen/ScreenRecorder.h"
#include "platform/desktop/TitledStatusItem.h"

#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AreaSelectionOverlay;
class GifConversion;
class QVConvertAsset;
class UploadEngine;
class QVScreenRecordingWindow;
class RecordingFolder;

// The screen recorder behind one recording window: the area selection, the recording (ffmpeg on X11, the desktop's
// screen-cast portal on Wayland), the elapsed time
// in a tray item of its own, and at the end the movie turned into an MPEG-4 video or a GIF and handed to a new
// upload as a recording. Each recording is made and converted in a private folder of its own; only the result
// comes out into the application-support folder. Main thread only.
class QVScreenCapture : public QObject
{
    Q_OBJECT
public:
    explicit QVScreenCapture(QVScreenRecordingWindow *window);
    ~QVScreenCapture() override;

    // The window controller's closing of the window; called on Escape during a selection.
    void setDelegate(std::function<void()> cancelAndClose) { m_cancelAndClose = std::move(cancelAndClose); }

    // The window has been made: the options, then the area selection.
    void windowControllerDidLoadNib();
    void close();

    // Area selection
    void setDisplayAndCropRect();
    void cancelSelection();
    void removeHelpTextView();

    // Actions
    void toggleRecording();
    void startRecording();
    void stopRecording();
    void cancelRecording();
    void forceStop();
    // The window is shown again while recording.
    void windowShownAgain();
    void updateStates();
    void convertToGIFAction();

    bool isRecording() const { return m_recorder->isRecording() || m_movieEnded; }
    // The program's windows are out of sight for the recording: the command or a new start brings them back.
    bool hidesWindows() const;
    const TitledStatusItem *statusItem() const { return m_statusItem.get(); }
    QMenu *recordingMenu() { return &m_recordingMenu; }
    QRect cropRect() const { return m_cropRect; }

private:
    void drawMouseBoxViewDidSelectRect(AreaSelectionOverlay *view, QRect rect);
    void escapeDuringSelection();
    void restoreOriginalWindowFrame();
    void beginMovie(const ScreenRecorder::Request &request, quint64 movie);
    void updateStatusItem();
    void resetInterface();
    void recordingFinished(const QString &error, double seconds);
    void captureSessionRuntimeError(const QString &error);
    void recordingRefused(const QString &message);
    void convertToMpeg4AndUpload(const std::shared_ptr<UploadEngine> &engine);
    void convertToGifAndUpload(const std::shared_ptr<UploadEngine> &engine);
    void conversionEnded();
    void uploadAfterSuccessfulConverting(const std::shared_ptr<UploadEngine> &engine, const QString &path);
    void keepMovieOnly();
    QString keepInApplicationSupport(const QString &file);
    void ffmpegNotInstalled();
    void showFfmpegNotInstalled(const QString &informativeText);
    void enableOptions(bool enabled);
    int conversionTimeLimitMs() const;
    QRect globalCropRect() const;

    QVScreenRecordingWindow *m_window;
    std::function<void()> m_cancelAndClose;
    RecordingOptions m_options;
    // Before the recorder and the conversions, so it goes after their processes.
    std::unique_ptr<RecordingFolder> m_folder;
    std::unique_ptr<ScreenRecorder> m_recorder;
    QPointer<QScreen> m_display;
    QRect m_cropRect;  // relative to the display, logical pixels; empty for the whole display
    bool m_isAbort = false;
    // The recording asked for that waits until the windows that could be in it are gone (0: none), by its number.
    quint64 m_pendingMovie = 0;
    quint64 m_moviesAskedFor = 0;
    // The movie ended before the user's stop or cancel, which decide what becomes of it; its end's report waits.
    bool m_movieEnded = false;
    std::optional<QString> m_endedMovieError;
    double m_movieSeconds = 0;  // from the movie's first frame to the stop, as the recorder tells it
    QString m_moviePath;
    std::unique_ptr<TitledStatusItem> m_statusItem;
    QMenu m_recordingMenu;
    QTimer m_statusItemTimer;
    QElapsedTimer m_recordingStarted;
    qint64 m_recordedSeconds = 0;
    QRect m_realOriginalWindowFrame;
    QList<QPointer<AreaSelectionOverlay>> m_shadeWindows;
    HiddenWindows m_hiddenWindows;
    std::unique_ptr<QVConvertAsset> m_mpeg4Conversion;
    std::unique_ptr<GifConversion> m_gifConversion;
};
