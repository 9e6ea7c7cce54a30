#include "platform/ScreenAreaRecorder.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString ffmpeg = QStringLiteral("ffmpeg");
constexpr int errorTailBytes = 2000;

}

ScreenAreaRecorder::ScreenAreaRecorder(QObject *parent) : ScreenRecorder(parent)
{
}

QStringList ScreenAreaRecorder::arguments(const Settings &settings, bool sound)
{
    const QRect &area = settings.area;
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostats", "-y",
                          "-f", "x11grab", "-draw_mouse", settings.cursor ? "1" : "0", "-framerate", "30",
                          "-video_size", QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
                          "-i", QStringLiteral("%1+%2,%3").arg(settings.display).arg(area.x()).arg(area.y())};
    if (sound)
        arguments << "-f" << "pulse" << "-i" << "default" << "-c:a" << "pcm_s16le";
    // Every frame at a constant rate: a movie ends with its last frame, so with unchanged frames dropped the last
    // still stretch was lost. Nearly free to encode and lossless, so the later re-encoding starts from the screen as
    // it was.
    arguments << "-fps_mode" << "cfr" << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-qp" << "0" << "-f"
              << "mov" << settings.outputPath;
    return arguments;
}

void ScreenAreaRecorder::start(const Settings &settings)
{
    m_settings = settings;
    m_stopping = false;
    startEncoder(settings.microphone);
}

void ScreenAreaRecorder::record(const Request &request)
{
    start({qEnvironmentVariable("DISPLAY"), request.area, request.cursor, request.microphone, request.outputPath});
}

void ScreenAreaRecorder::startEncoder(bool sound)
{
    m_sound = sound;
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    process->setProgram(QStandardPaths::findExecutable(ffmpeg));
    process->setArguments(arguments(m_settings, sound));
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        const QString tail = QString::fromUtf8(process->readAllStandardError().right(errorTailBytes)).trimmed();
        const bool written = QFileInfo(m_settings.outputPath).size() > 0;
        // ffmpeg ends a file it was asked to finish with a status of its own when a signal was needed.
        if (m_stopping && written) {
            encoderEnded({});
        } else if (m_sound && !m_stopping) {
            // A sound source that cannot be opened ends ffmpeg at once; the screen is recorded without it.
            emit microphoneUnavailable(tail);
            encoderEnded(QString(), false);
            startEncoder(false);
        } else if (status != QProcess::NormalExit || exitCode != 0) {
            encoderEnded(QStringLiteral("ffmpeg ended with status %1: %2").arg(exitCode).arg(tail));
        } else {
            encoderEnded(QStringLiteral("ffmpeg ended the recording on its own: %1").arg(tail));
        }
    });
    // QProcess reports this inside start(): finished() follows once the caller's start() has returned, so the
    // caller is never reset before it has set itself up.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const QString reason = QStringLiteral("ffmpeg could not be started: %1").arg(process->errorString());
        QTimer::singleShot(0, this, [this, process = QPointer<QProcess>(process), reason] {
            if (process && process == m_process.get())
                encoderEnded(reason);
        });
    });
    process->start();
}

void ScreenAreaRecorder::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    if (!m_process)
        return;
    m_process->write("q");
    escalate(m_process.get());
}

void ScreenAreaRecorder::encoderEnded(const QString &error, bool report)
{
    if (!releaseEncoder())
        return;
    if (report)
        emit finished(error);
}
