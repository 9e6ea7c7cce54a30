#include "platform/screen/ScreenCastRecorder.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>

#include <csignal>

#include <fcntl.h>

namespace {

const QString gstLaunch = QStringLiteral("gst-launch-1.0");
const QString stoppedEarly = QStringLiteral("The recording was stopped before the desktop started it.");
const QString otherMonitorShared =
    QStringLiteral("The desktop shares the monitor %1, but the area to record is on %2. Start the recording again and "
                   "choose %2 when the desktop asks which monitor to share.");

// A value for gst-launch's own parser, which splits at spaces and reads quotes and backslashes.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

}


ScreenCastRecorder::ScreenCastRecorder(QDBusConnection bus) : m_portal(std::move(bus))
{
    connect(&m_portal, &ScreenCastPortal::closed, this, [this] {
        // The encoder sees its stream end and stops by itself; without one the recording is over.
        if (!m_process && m_recording)
            end(QStringLiteral("The desktop ended the screen sharing."));
    });
}

QStringList ScreenCastRecorder::arguments(const Request &request, int fd, quint32 node, bool sound)
{
    const QRect area = request.area.translated(-request.screen.topLeft());
    QStringList arguments{"-e", "-q",
                          "pipewiresrc", QStringLiteral("fd=%1").arg(fd), QStringLiteral("path=%1").arg(node),
                          "do-timestamp=true", "always-copy=true", "resend-last=true",
                          // A still screen sends no frames; the last one is sent again, so the movie keeps its pace.
                          QStringLiteral("keepalive-time=%1").arg(1000 / framesPerSecond), "!"};
    if (area != QRect(QPoint(0, 0), request.screen.size())) {
        arguments << "videocrop" << QStringLiteral("left=%1").arg(area.left())
                  << QStringLiteral("top=%1").arg(area.top())
                  << QStringLiteral("right=%1").arg(request.screen.width() - area.left() - area.width())
                  << QStringLiteral("bottom=%1").arg(request.screen.height() - area.top() - area.height()) << "!";
    }
    // Every frame at a constant rate from the first one the desktop sends, the last one up to the stop; lossless, so the later re-encoding starts from
    // the screen as it was.
    arguments << "videoconvert" << "!" << "videorate" << "skip-to-first=true"
              << "max-closing-segment-duplication-duration=-1" << "!"
              << QStringLiteral("video/x-raw,format=I420,framerate=%1/1").arg(framesPerSecond) << "!"
              // Each frame leaves the encoder as it comes: the movie on disk keeps up with the screen.
              << "x264enc" << "speed-preset=ultrafast" << "tune=zerolatency" << "pass=quant" << "quantizer=0"
              << "!" << "queue" << "!"
              // A still screen encodes to little, which would wait in the sink's buffer for seconds.
              << "qtmux" << "name=mux" << "!" << "filesink" << "buffer-mode=unbuffered"
              << QStringLiteral("location=%1").arg(quoted(request.outputPath));
    if (sound) {
        arguments << "pulsesrc" << "do-timestamp=true" << "!" << "queue" << "!" << "audioconvert" << "!"
                  << "audio/x-raw,format=S16LE" << "!" << "mux.";
    }
    return arguments;
}

const ScreenRecorder::Screen *ScreenCastRecorder::streamScreen(const Request &request,
                                                              const std::optional<QPoint> &position, QSize size)
{
    const auto only = [&](const auto &fits) -> const Screen * {
        const auto found = std::find_if(request.screens.cbegin(), request.screens.cend(), fits);
        if (found == request.screens.cend() || std::any_of(found + 1, request.screens.cend(), fits))
            return nullptr;
        return &*found;
    };
    if (position) {
        if (const Screen *placed = only([&](const Screen &screen) { return screen.geometry == QRect(*position, size); }))
            return placed;
    }
    // Some portals (xdg-desktop-portal-wlr) place every monitor at 0,0, and give the size in device pixels.
    return only([&](const Screen &screen) { return screen.geometry.size() == size || screen.pixels.size() == size; });
}

void ScreenCastRecorder::record(const Request &request)
{
    m_request = request;
    m_recording = true;
    m_stopping = false;
    m_askedAgain = false;
    startSession(request.restoreToken);
}

void ScreenCastRecorder::startSession(const QString &restoreToken)
{
    m_portal.start(m_request.cursor, restoreToken,
                   [this](const ScreenCastPortal::Started &started) { sessionStarted(started); });
}

void ScreenCastRecorder::sessionStarted(const ScreenCastPortal::Started &started)
{
    if (started.failure != ScreenCastPortal::Failure::None) {
        m_recording = false;
        emit refused(started.message);
        return;
    }
    // A kept answer, or the user, may share another monitor than the area's: the desktop is asked once more, without
    // the kept answer. A stream whose monitor cannot be told (monitors of one size, no place given) counts as the
    // area's.
    const Screen *shared = streamScreen(m_request, started.position, started.size);
    if (shared && shared->pixels != m_request.screen) {
        if (!m_askedAgain) {
            m_askedAgain = true;
            startSession({});
            return;
        }
        m_portal.close();
        m_recording = false;
        const auto area = std::find_if(m_request.screens.cbegin(), m_request.screens.cend(),
                                       [this](const Screen &screen) { return screen.pixels == m_request.screen; });
        emit refused(otherMonitorShared.arg(shared->name, area == m_request.screens.cend() ? QString() : area->name));
        return;
    }
    // A token is good for one session: the desktop hands out the next one with it.
    if (!started.restoreToken.isEmpty())
        emit restoreTokenIssued(started.restoreToken);
    m_node = started.node;
    startEncoder(m_request.microphone);
}

void ScreenCastRecorder::startEncoder(bool sound)
{
    m_sound = sound;
    m_portal.openPipeWireRemote([this, sound](const QDBusUnixFileDescriptor &remote, const QString &error) {
        if (!remote.isValid()) {
            end(ScreenCastPortal::messageFor(ScreenCastPortal::Failure::Failed, error));
            return;
        }
        if (m_stopping) {
            end(stoppedEarly);
            return;
        }
        m_remote = remote;
        const int fd = m_remote.fileDescriptor();
        // The connection is the one descriptor the encoder inherits.
        startEncoderProcess({.program = gstLaunch,
                             .name = QStringLiteral("gst-launch-1.0 (GStreamer)"),
                             .arguments = arguments(m_request, fd, m_node, sound),
                             .outputPath = m_request.outputPath,
                             .cleanExitWhenStopped = true,
                             .childSetUp = [fd] { ::fcntl(fd, F_SETFD, 0); }});
    });
}

void ScreenCastRecorder::stop()
{
    if (m_stopping || !m_recording)
        return;
    m_stopping = true;
    // Still waiting for the desktop, whose question may stay open: the session goes, and with it the recording.
    if (!m_process) {
        m_portal.close();
        QTimer::singleShot(0, this, [this] { end(stoppedEarly); });
        return;
    }
    // gst-launch's -e turns the interrupt into the end of the stream, after which the muxer writes its index.
    ::kill(pid_t(m_process->processId()), SIGINT);
    escalate(m_process.get());
}

void ScreenCastRecorder::encoderEnded(const QString &error, bool report)
{
    if (!releaseEncoder())
        return;
    m_remote = QDBusUnixFileDescriptor();
    if (report)
        end(error);
}

void ScreenCastRecorder::end(const QString &error)
{
    if (!m_recording)
        return;
    m_portal.close();
    m_recording = false;
    emit finished(error, 0);
}
