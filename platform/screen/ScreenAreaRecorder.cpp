#include "platform/screen/ScreenAreaRecorder.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString ffmpeg = QStringLiteral("ffmpeg");

// A value of FFREPORT, which reads ':' as the end of a value and '%' as the start of a pattern, and escapes with '\'.
QString reportValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == QLatin1Char('%'))
            escaped += QLatin1Char('%');
        else if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char(':'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}
}

ScreenAreaRecorder::ScreenAreaRecorder(QObject *parent) : ScreenRecorder(parent)
{
}

QStringList ScreenAreaRecorder::arguments(const Settings &settings, bool sound)
{
    const QRect &area = settings.area;
    const QString rate = QString::number(framesPerSecond);
    // Each frame is stamped with the time it was grabbed: x11grab's own stamps follow its schedule of 30 a second,
    // which a loaded machine falls behind, so the movie came out shorter or longer than the time recorded.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostats", "-y", "-use_wallclock_as_timestamps", "1",
                          "-f", "x11grab", "-draw_mouse", settings.cursor ? "1" : "0", "-framerate", rate,
                          "-video_size", QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
                          "-i", QStringLiteral("%1+%2,%3").arg(settings.display).arg(area.x()).arg(area.y())};
    if (sound)
        arguments << "-f" << "pulse" << "-i" << "default" << "-c:a" << "pcm_s16le";
    // Every frame at a constant rate: a movie ends with its last frame, so with unchanged frames dropped the last
    // still stretch was lost. The rate is given, not guessed from the first frames, which a loaded machine grabs in
    // bursts. Nearly free to encode and lossless, so the later re-encoding starts from the screen as it was.
    arguments << "-fps_mode" << "cfr" << "-r" << rate << "-c:v" << "libx264" << "-preset" << "ultrafast"
              << "-qp" << "0" << "-f" << "mov" << settings.outputPath;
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

QString ScreenAreaRecorder::reportPath(const QString &outputPath)
{
    return outputPath + QStringLiteral(".log");
}

double ScreenAreaRecorder::firstFrameTime(const QString &reportPath)
{
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly))
        return 0;
    // The screen is the first input: its first "start:" is the wall-clock time of the movie's first frame.
    static const QRegularExpression start(QStringLiteral("Duration: [^,]*, start: (\\d+\\.\\d+)"));
    return start.match(QString::fromUtf8(report.readAll())).captured(1).toDouble();
}

void ScreenAreaRecorder::startEncoder(bool sound)
{
    m_sound = sound;
    // ffmpeg ends a file it was asked to finish with a status of its own when a signal was needed. Its report, beside
    // the movie in the recording's private folder, tells when the first frame was grabbed.
    const QString report =
        QStringLiteral("FFREPORT=file=%1:level=32").arg(reportValue(reportPath(m_settings.outputPath)));
    startEncoderProcess({.program = ffmpeg,
                         .name = ffmpeg,
                         .arguments = arguments(m_settings, sound),
                         .outputPath = m_settings.outputPath,
                         .environment = {report}});
}

void ScreenAreaRecorder::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_stoppedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (!m_process)
        return;
    m_process->write("q");
    escalate(m_process.get());
}

void ScreenAreaRecorder::encoderEnded(const QString &error, bool report)
{
    if (!releaseEncoder())
        return;
    if (!report)
        return;
    // ffmpeg sees the stop when it next looks: the frames it grabbed up to then make the movie, which can so end
    // before or after the stop.
    const double firstFrame = firstFrameTime(reportPath(m_settings.outputPath));
    const double seconds = firstFrame > 0 ? double(m_stoppedAtMs) / 1000 - firstFrame : 0;
    emit finished(error, std::max(seconds, 0.0));
}
