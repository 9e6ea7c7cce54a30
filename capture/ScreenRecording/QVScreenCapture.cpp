/*
 * Drives the recording window through area selection with one overlay per screen, then starts and
 * stops a ScreenRecorder. Where the recorder cannot tell window positions, it hides the program's
 * windows first. The raw movie is then converted to MP4 or GIF and handed to an upload engine. A
 * recording is pending while windows hide, then recording, then converting. A per-request number
 * lets a late hide callback see it was overtaken. The raw movie lives in a RecordingFolder held by
 * m_folder, and resetting that pointer is how each ending discards it.
 */
#include "capture/ScreenRecording/QVScreenCapture.h"

#include "capture/CaptureSettings.h"
#include "capture/ScreenRecording/ElapsedText.h"
#include "capture/ScreenRecording/GifConversion.h"
#include "capture/ScreenRecording/QVConvertAsset.h"
#include "capture/ScreenRecording/QVScreenRecordingWindow.h"
#include "capture/ScreenRecording/RecordingArea.h"
#include "capture/ScreenRecording/RecordingFolder.h"
#include "capture/ScreenRecording/RecordingStrings.h"
#include "capture/ScreenRecording/RecordingWindowPlacement.h"
#include "capture/ScreenshotFile.h"
#include "core/CoreStrings.h"
#include "core/LogText.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/screen/AreaSelectionOverlay.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "upload/engine/UploadEngine.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace {

constexpr int statusItemIntervalMs = 500;
// Only logged as the minimum frame duration; the request sent to the recorder carries no frame
// rate.
constexpr int framesPerSecond = 30;
// A smaller drag counts as a click: the whole display.
constexpr int smallestArea = 10;
// Converting takes a fraction of the recording's length on any machine still able to record it.
constexpr int conversionBaseSeconds = 60;
// Example: a 30-second recording gets (60 + 10 × 30) × 1000 = 360000 ms to convert.
constexpr int conversionSecondsPerSecond = 10;
const QColor recordingMark(220, 40, 40);

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QList<ScreenRecorder::Screen> desktopScreens()
{
    QList<ScreenRecorder::Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Each screen's name and logical geometry, with that geometry in device pixels from
        // RecordingArea::screenPixels; every request carries the whole list.
        screens.append({screen->name(), screen->geometry(),
                        RecordingArea::screenPixels(screen->geometry(), screen->devicePixelRatio())});
    }
    return screens;
}

}

QVScreenCapture::QVScreenCapture(QVScreenRecordingWindow *window)
    : m_window(window), m_recorder(ScreenRecorder::forSession()), m_display(QGuiApplication::primaryScreen())
{
    connect(window->toggleRecordingButton(), &QToolButton::clicked, this, &QVScreenCapture::toggleRecording);
    connect(window->selectionButton(), &QToolButton::clicked, this, &QVScreenCapture::setDisplayAndCropRect);
    connect(window->cancelRecordingButton(), &QToolButton::clicked, this, &QVScreenCapture::cancelRecording);
    connect(window->convertToGIF(), &QCheckBox::clicked, this, &QVScreenCapture::convertToGIFAction);
    // The HQ and microphone boxes go through updateStates, which unticks GIF, while ticking GIF
    // unticks both, so GIF never combines with them.
    connect(window->recordHQ(), &QCheckBox::clicked, this, &QVScreenCapture::updateStates);
    connect(window->recordMicrophone(), &QCheckBox::clicked, this, &QVScreenCapture::updateStates);
    m_recordingMenu.addAction(RecordingStrings::stopRecording, this, &QVScreenCapture::stopRecording);
    m_recordingMenu.addAction(RecordingStrings::cancelRecording, this, &QVScreenCapture::cancelRecording);
    connect(m_recorder.get(), &ScreenRecorder::finished, this, &QVScreenCapture::recordingFinished);
    connect(m_recorder.get(), &ScreenRecorder::refused, this, &QVScreenCapture::recordingRefused);
    // A restore token from the desktop is stored so that the next request can pass it back.
    connect(m_recorder.get(), &ScreenRecorder::restoreTokenIssued, this, [](const QString &token) {
        SecureDefaults::shared().setValue(CaptureSettings::screenCastRestoreToken, token);
    });
    connect(m_recorder.get(), &ScreenRecorder::microphoneUnavailable, this, [](const QString &reason) {
        FW_LOG_INFO(QStringLiteral("Failed to add microphone: %1").arg(reason));
    });
    // The timer only starts once a movie actually begins, in beginMovie.
    m_statusItemTimer.setInterval(statusItemIntervalMs);
    connect(&m_statusItemTimer, &QTimer::timeout, this, &QVScreenCapture::updateStatusItem);
}

QVScreenCapture::~QVScreenCapture()
{
    // Closes any overlays still up, so none of them reports to a destroyed controller.
    cancelSelection();
}

void QVScreenCapture::windowControllerDidLoadNib()
{
    FW_LOG_INFO(QStringLiteral("Initializing Capture Window"));
    // The boxes start from the stored options; those are stored again only when a movie begins.
    m_options = RecordingOptions::load();
    m_window->recordHQ()->setChecked(m_options.hqVideo);
    m_window->convertToGIF()->setChecked(m_options.gifImage);
    m_window->recordMicrophone()->setChecked(m_options.microphoneAudio);
    // Cleared so the first selection takes the window's frame afresh.
    m_realOriginalWindowFrame = QRect();
    setDisplayAndCropRect();
    m_window->secondsLabel()->hide();
}

void QVScreenCapture::close()
{
    cancelSelection();
    m_statusItemTimer.stop();
    m_statusItem.reset();
    // A recording thrown away while ffmpeg still finishes it: its files go now, the process with this object.
    if (m_isAbort)
        m_folder.reset();
}

void QVScreenCapture::setDisplayAndCropRect()
{
    restoreOriginalWindowFrame();
    // Old overlays go first, so only one set ever reports.
    cancelSelection();
    bool first = true;
    for (QScreen *screen : QGuiApplication::screens()) {
        auto *overlay = new AreaSelectionOverlay(screen, RecordingStrings::helpText);
        connect(overlay, &AreaSelectionOverlay::pressed, this, &QVScreenCapture::removeHelpTextView);
        connect(overlay, &AreaSelectionOverlay::selected, this,
                [this, overlay](const QRect &rect) { drawMouseBoxViewDidSelectRect(overlay, rect); });
        connect(overlay, &AreaSelectionOverlay::escapePressed, this, &QVScreenCapture::escapeDuringSelection);
        overlay->start(first);
        first = false;
        // QPointer entries turn null once an overlay is deleted, which every loop over the list
        // checks.
        m_shadeWindows.append(overlay);
    }
}

void QVScreenCapture::cancelSelection()
{
    for (const QPointer<AreaSelectionOverlay> &overlay : std::as_const(m_shadeWindows)) {
        if (!overlay)
            continue;
        // A closed overlay goes later; nothing it reports until then belongs to a selection.
        overlay->disconnect(this);
        overlay->close();
    }
    m_shadeWindows.clear();
}

void QVScreenCapture::removeHelpTextView()
{
    for (const QPointer<AreaSelectionOverlay> &overlay : std::as_const(m_shadeWindows)) {
        if (overlay)
            overlay->removeHelpText();
    }
}

// The selection is recorded on the overlay's own screen; a real one stays framed, click-through, until the
// recording stops or another selection starts.
void QVScreenCapture::drawMouseBoxViewDidSelectRect(AreaSelectionOverlay *view, QRect rect)
{
    QScreen *screen = view ? view->targetScreen() : nullptr;
    const QPoint viewOrigin = view ? view->geometry().topLeft() : QPoint();
    // Example: a 10×200 drag is not above 10 on both sides, so it closes the overlays and leaves
    // an empty crop, which stands for the whole display.
    if (rect.width() <= smallestArea || rect.height() <= smallestArea) {
        cancelSelection();
        rect = QRect();
    } else {
        for (const QPointer<AreaSelectionOverlay> &overlay : std::as_const(m_shadeWindows)) {
            if (overlay)
                overlay->frameArea(overlay == view ? rect : QRect());
        }
    }
    // With no view, as after Escape, the display and crop stay as they were and only the window is
    // shown.
    if (screen) {
        m_display = screen;
        m_cropRect = rect;
        // The window's frame from before any selection is taken once and kept across selections,
        // for restoreOriginalWindowFrame.
        if (m_realOriginalWindowFrame.isNull())
            m_realOriginalWindowFrame = m_window->geometry();
        // The rect is moved by the overlay's origin into desktop coordinates; an empty answer from
        // place leaves the window where it is.
        const std::optional<QRect> frame = RecordingWindowPlacement::place(
            rect.translated(viewOrigin), m_window->geometry(), screen->availableGeometry(), m_realOriginalWindowFrame);
        if (frame)
            m_window->setGeometry(*frame);
    }
    m_window->show();
    m_window->raise();
}

void QVScreenCapture::escapeDuringSelection()
{
    drawMouseBoxViewDidSelectRect(nullptr, QRect());
    cancelSelection();
    restoreOriginalWindowFrame();
    close();
    // m_cancelAndClose is optional, and every call site checks it first.
    if (m_cancelAndClose)
        m_cancelAndClose();
}

void QVScreenCapture::restoreOriginalWindowFrame()
{
    if (!m_realOriginalWindowFrame.isNull())
        m_window->setGeometry(m_realOriginalWindowFrame);
}

void QVScreenCapture::toggleRecording()
{
    if (isRecording())
        stopRecording();
    else
        startRecording();
}

void QVScreenCapture::startRecording()
{
    // A second start while windows still hide, or with no display, does nothing.
    if (isRecording() || m_pendingMovie || !m_display)
        return;
    // Every recording becomes an MPEG-4 video or a GIF through ffmpeg, on Wayland too.
    if (FfmpegConversion::program().isEmpty()) {
        showFfmpegNotInstalled(RecordingStrings::ffmpegNeededInfo);
        return;
    }
    auto folder = std::make_unique<RecordingFolder>();
    // An empty path means the folder could not be made; at this point nothing in the interface has
    // changed yet.
    if (folder->path().isEmpty()) {
        Alert::show({RecordingStrings::recordingFailed, folder->error()});
        return;
    }
    m_statusItem = std::make_unique<TitledStatusItem>();
    m_statusItem->setMark(recordingMark);
    m_statusItem->setMenu(&m_recordingMenu);
    m_window->showRecording(true);
    m_window->selectionButton()->setEnabled(false);
    const qreal scale = m_display->devicePixelRatio();
    const QRect area = RecordingArea::devicePixels(m_display->geometry(), scale, m_cropRect);
    FW_LOG_INFO(QStringLiteral("Capturing Screen with: Minimum Frame Duration: %1, Crop Rect: %2, Scale Factor: %3, "
                               "Capture Mouse Clicks: %4, Capture Mouse Cursor: %5, Remove Duplicate Frames: %6")
                    .arg(1.0 / framesPerSecond, 0, 'f', 6)
                    .arg(LogText::rect(area))
                    .arg(scale, 0, 'f', 6)
                    .arg(yesNo(false), yesNo(m_options.mouseCursor), yesNo(false)));
    m_isAbort = false;
    // The window hides for a whole-display recording, when window positions are unknown, or when
    // it overlaps the crop in desktop coordinates.
    if (m_cropRect.isEmpty() || !m_recorder->knowsWindowPositions()
        || globalCropRect().intersects(m_window->geometry()))
        m_window->hide();
    m_folder = std::move(folder);
    // The movie goes in the recording's folder, named from the current time.
    m_moviePath = RecordingStrings::fileFormat.arg(
        m_folder->path(), Clock::now().toString(CaptureStrings::screenshotDateFormat), RecordingStrings::movieExtension);
    const ScreenRecorder::Request request{RecordingArea::screenPixels(m_display->geometry(), scale),
                                          area,
                                          m_options.mouseCursor,
                                          m_window->recordMicrophone()->isChecked(),
                                          m_moviePath,
                                          SecureDefaults::shared().value(CaptureSettings::screenCastRestoreToken),
                                          desktopScreens()};
    // Each request gets a new nonzero number. beginMovie compares it with m_pendingMovie, which
    // stopRecording clears, so a start that was stopped meanwhile is dropped.
    const quint64 movie = m_pendingMovie = ++m_moviesAskedFor;
    // Any window may be over the area there, the status window of a desktop without a tray too: the movie begins
    // once the last of them, the web-windows program's included, is out of sight.
    if (m_recorder->knowsWindowPositions())
        beginMovie(request, movie);
    else
        m_hiddenWindows.hideAllBut(m_window, this, [this, request, movie] { beginMovie(request, movie); });
}

void QVScreenCapture::beginMovie(const ScreenRecorder::Request &request, quint64 movie)
{
    if (m_pendingMovie != movie)
        return;  // stopped while the windows went
    m_pendingMovie = 0;
    FW_LOG_INFO(QStringLiteral("Saving to: %1").arg(QUrl::fromLocalFile(request.outputPath).toString()));
    m_recorder->record(request);
    // The clock starts only now, so the time spent hiding windows is not counted as recorded.
    m_recordingStarted.start();
    m_statusItemTimer.start();
    updateStatusItem();
    // Options are saved only once a movie really starts, from the boxes as they are then; the
    // boxes are disabled right after.
    m_options.microphoneAudio = m_window->recordMicrophone()->isChecked();
    m_options.hqVideo = m_window->recordHQ()->isChecked();
    m_options.gifImage = m_window->convertToGIF()->isChecked();
    m_options.store();
    enableOptions(false);
}

void QVScreenCapture::updateStatusItem()
{
    // Milliseconds to whole seconds, truncated.
    const QString elapsed = ElapsedText::shortForm(m_recordingStarted.elapsed() / 1000);
    m_window->secondsLabel()->setText(elapsed);
    m_window->secondsLabel()->show();
    if (m_statusItem)
        m_statusItem->setTitle(elapsed);
}

void QVScreenCapture::stopRecording()
{
    // Clearing m_pendingMovie here makes the later hide callback find a different number and
    // return.
    if (std::exchange(m_pendingMovie, 0)) {
        // Stopped before the movie began: there is nothing to keep.
        resetInterface();
        m_hiddenWindows.showAgain();
        m_window->show();
        m_folder.reset();
        return;
    }
    if (!isRecording())
        return;
    cancelSelection();
    // When windowShownAgain already ended the movie, the time taken then stands.
    if (!m_movieEnded)
        m_recordedSeconds = m_recordingStarted.elapsed() / 1000;
    m_movieEnded = false;
    resetInterface();
    m_hiddenWindows.showAgain();
    m_window->show();
    // Normally the recorder is told to stop and answers through recordingFinished. If the movie
    // already ended early, its answer was held in m_endedMovieError and is replayed now with the
    // saved length.
    if (!m_endedMovieError) {
        m_recorder->stop();
        return;
    }
    const QString error = *m_endedMovieError;
    m_endedMovieError.reset();
    recordingFinished(error, m_movieSeconds);
}

bool QVScreenCapture::hidesWindows() const
{
    // Only a running movie not yet ended early, or one still waiting for the windows, counts, and
    // only where the recorder does not know window positions.
    return ((isRecording() && !m_movieEnded) || m_pendingMovie) && !m_recorder->knowsWindowPositions();
}

// Where the window's place is unknown it may now cover the area: the movie ends here, before the window shows in it.
void QVScreenCapture::windowShownAgain()
{
    if (!hidesWindows())
        return;
    if (m_pendingMovie) {
        stopRecording();
        return;
    }
    // The recorder stops but the interface stays in recording, so the next stopRecording finishes
    // it and replays the recorder's answer.
    m_movieEnded = true;
    m_recordedSeconds = m_recordingStarted.elapsed() / 1000;
    m_statusItemTimer.stop();
    m_recorder->stop();
    m_hiddenWindows.showAgain();
}

// Back to ready: the options free again, no elapsed time, no recording tray item.
void QVScreenCapture::resetInterface()
{
    enableOptions(true);
    m_window->secondsLabel()->hide();
    m_window->secondsLabel()->clear();
    m_statusItemTimer.stop();
    m_statusItem.reset();
    m_window->showRecording(false);
    m_window->selectionButton()->setEnabled(true);
}

void QVScreenCapture::cancelRecording()
{
    // The flag makes recordingFinished drop the movie, and makes close() discard the folder if
    // ffmpeg is still finishing.
    m_isAbort = true;
    stopRecording();
    restoreOriginalWindowFrame();
}

void QVScreenCapture::forceStop()
{
    // Unlike cancelRecording, this leaves the window's frame as it is.
    m_isAbort = true;
    stopRecording();
}

void QVScreenCapture::updateStates()
{
    if (m_window->recordHQ()->isChecked() || m_window->recordMicrophone()->isChecked())
        m_window->convertToGIF()->setChecked(false);
}

void QVScreenCapture::convertToGIFAction()
{
    if (!m_window->convertToGIF()->isChecked())
        return;
    m_window->recordHQ()->setChecked(false);
    m_window->recordMicrophone()->setChecked(false);
    // Ticking GIF without ffmpeg unticks it again and explains why.
    if (FfmpegConversion::program().isEmpty())
        ffmpegNotInstalled();
}

void QVScreenCapture::ffmpegNotInstalled()
{
    m_window->convertToGIF()->setChecked(false);
    showFfmpegNotInstalled(RecordingStrings::ffmpegNotInstalledInfo);
}

void QVScreenCapture::showFfmpegNotInstalled(const QString &informativeText)
{
    Alert::ask({RecordingStrings::ffmpegNotInstalled, informativeText,
                {RecordingStrings::close, RecordingStrings::learnMore}},
               [](int answer) {
                   // Answer 1 is the second button, learnMore, which opens the help page.
                   if (answer == 1)
                       QDesktopServices::openUrl(QUrl(CoreStrings::productWebSite + RecordingStrings::helpPage));
               });
}

void QVScreenCapture::enableOptions(bool enabled)
{
    m_window->convertToGIF()->setEnabled(enabled);
    m_window->recordHQ()->setEnabled(enabled);
    m_window->recordMicrophone()->setEnabled(enabled);
}

void QVScreenCapture::recordingFinished(const QString &error, double seconds)
{
    // Windows come back whatever the answer, the early-ended case included.
    m_hiddenWindows.showAgain();
    m_movieSeconds = seconds;
    // An answer to an early stop waits in m_endedMovieError until stopRecording replays it.
    if (m_movieEnded) {
        m_endedMovieError = error;
        return;
    }
    if (m_isAbort) {
        m_folder.reset();
        m_moviePath.clear();
        return;
    }
    if (!error.isEmpty()) {
        captureSessionRuntimeError(error);
        return;
    }
    // The engine is shared into the conversion callbacks, so it lives until the upload is handed
    // over.
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    m_window->toggleRecordingButton()->setEnabled(false);
    m_window->selectionButton()->setEnabled(false);
    m_window->showConverting(true);
    m_statusItem = std::make_unique<TitledStatusItem>();
    m_statusItem->setTitle(RecordingStrings::convertingTitle);
    m_window->secondsLabel()->hide();
    m_window->secondsLabel()->clear();
    // The window stays hidden through the conversion; conversionEnded turns its buttons back on.
    m_window->hide();
    // The GIF box decides. It was disabled since the movie began, so it still holds the value
    // stored then.
    if (m_window->convertToGIF()->isChecked())
        convertToGifAndUpload(engine);
    else
        convertToMpeg4AndUpload(engine);
}

// ffmpeg ended the recording by itself: what it wrote is of no use.
void QVScreenCapture::captureSessionRuntimeError(const QString &error)
{
    FW_LOG_ERROR(QStringLiteral("Screen recording failed: %1").arg(error));
    resetInterface();
    conversionEnded();
    m_folder.reset();
    m_moviePath.clear();
    m_window->show();
    Alert::show({RecordingStrings::recordingFailed, error});
}

// The desktop would not share the screen: back to ready, with its reason.
void QVScreenCapture::recordingRefused(const QString &message)
{
    FW_LOG_ERROR(QStringLiteral("Screen recording refused: %1").arg(message));
    resetInterface();
    m_hiddenWindows.showAgain();
    m_folder.reset();
    m_moviePath.clear();
    m_window->show();
    Alert::show({message, {}});
}

void QVScreenCapture::convertToMpeg4AndUpload(const std::shared_ptr<UploadEngine> &engine)
{
    const QString movie = m_moviePath;
    // The final name is reserved first, and failed() removes whatever sits at it.
    const ScreenshotFile::Written output =
        ScreenshotFile::create(RecordingStrings::fileFormat, RecordingStrings::mpeg4Extension);
    FW_LOG_INFO(QStringLiteral("Converting to: %1").arg(output.path));
    const auto failed = [this, output] {
        conversionEnded();
        m_folder.reset();
        m_moviePath.clear();
        if (!output.path.isEmpty())
            QFile::remove(output.path);
        Alert::show({RecordingStrings::mpeg4Failed, {}});
    };
    if (output.path.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Converting error: %1").arg(output.error));
        failed();
        return;
    }
    // Written in the recording's folder, then put in place of the name taken above in one step.
    const QString converted = m_folder->path() + QFileInfo(output.path).fileName();
    m_mpeg4Conversion = std::make_unique<QVConvertAsset>();
    m_mpeg4Conversion->setSuccessBlock([this, engine, converted, output, failed] {
        // Moved out only after the encode succeeded, so the final name never holds a partial file.
        const QString error = RecordingFolder::moveOut(converted, output.path);
        if (!error.isEmpty()) {
            FW_LOG_ERROR(QStringLiteral("Converting error: %1").arg(error));
            failed();
            return;
        }
        uploadAfterSuccessfulConverting(engine, output.path);
    });
    m_mpeg4Conversion->setFailureBlock(failed);
    // Compression is the opposite of the HQ box, and the time limit grows with the recorded
    // length.
    m_mpeg4Conversion->convertAsset(movie, converted, !m_window->recordHQ()->isChecked(), conversionTimeLimitMs(),
                                    m_movieSeconds);
}

void QVScreenCapture::convertToGifAndUpload(const std::shared_ptr<UploadEngine> &engine)
{
    // ffmpeg may have gone since the box was ticked.
    if (FfmpegConversion::program().isEmpty()) {
        conversionEnded();
        // The raw movie is kept rather than discarded with the folder.
        keepMovieOnly();
        ffmpegNotInstalled();
        return;
    }
    m_gifConversion = std::make_unique<GifConversion>();
    const auto converted = [this, engine](bool succeeded, const QString &gif) {
        if (!succeeded) {
            conversionEnded();
            keepMovieOnly();
            Alert::show({RecordingStrings::gifFailed, {}, {RecordingStrings::understood}});
            return;
        }
        // A GIF that ffmpeg did not write, or that could not be moved out, is missing at the upload, which says so.
        uploadAfterSuccessfulConverting(engine, keepInApplicationSupport(gif));
    };
    // The GIF is written next to the movie inside the recording folder, so it must be moved out
    // before the folder goes.
    m_gifConversion->convert(m_moviePath, conversionTimeLimitMs(), converted, m_movieSeconds);
}

// The movie is what is left of a recording whose GIF failed: it stays, for the user to find.
void QVScreenCapture::keepMovieOnly()
{
    // The returned path is not used; the log reports a move that failed.
    keepInApplicationSupport(m_moviePath);
    m_folder.reset();
    m_moviePath.clear();
}

// The path the file is at afterwards: in the application-support folder, or where it was when it could not be moved.
QString QVScreenCapture::keepInApplicationSupport(const QString &file)
{
    const QString folder = FileLocations::applicationSupportDirectory();
    // Like the recording folder, the support directory is joined without a separator.
    const QString destination = folder + QFileInfo(file).fileName();
    const QString error = folder.isEmpty() ? QStringLiteral("no application-support folder for %1").arg(file)
                                           : RecordingFolder::moveOut(file, destination);
    if (error.isEmpty())
        return destination;
    FW_LOG_ERROR(QStringLiteral("Unable to keep the recording's file: %1").arg(error));
    return file;
}

void QVScreenCapture::conversionEnded()
{
    m_window->toggleRecordingButton()->setEnabled(true);
    m_window->selectionButton()->setEnabled(true);
    m_window->showConverting(false);
}

void QVScreenCapture::uploadAfterSuccessfulConverting(const std::shared_ptr<UploadEngine> &engine, const QString &path)
{
    conversionEnded();
    m_moviePath.clear();
    // Before the upload looks: what was not moved out of the folder is gone, never half there.
    m_folder.reset();
    engine->setRecording(true);
    engine->upload(path);
    if (m_cancelAndClose)
        m_cancelAndClose();
}

int QVScreenCapture::conversionTimeLimitMs() const
{
    // m_recordedSeconds is whole seconds; for example, 120 s gives (60 + 1200) × 1000 = 1260000
    // ms, computed in int.
    return (conversionBaseSeconds + conversionSecondsPerSecond * int(m_recordedSeconds)) * 1000;
}

QRect QVScreenCapture::globalCropRect() const
{
    // The crop is relative to its display; adding the display's origin puts it in desktop
    // coordinates, as the window geometry is.
    return m_display ? m_cropRect.translated(m_display->geometry().topLeft()) : m_cropRect;
}
