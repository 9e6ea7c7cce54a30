/*
 * Makes test movies and reads them back by running the ffmpeg and ffprobe programs found on PATH
 * and waiting for them. Movie-making builds a lavfi source and writes lossless ultrafast H.264
 * into a QuickTime file; probe parses ffprobe's JSON into a MediaInfo; stillStretches scans
 * ffmpeg's freezedetect log and calls probe for a stretch that never ends.
 */
#include "tests/capture/ScreenRecording/MediaFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Two minutes per tool run; a tool still running then counts as failed.
constexpr int limitMs = 120000;

QByteArray run(const QString &program, const QStringList &arguments,
               QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
{
    QProcess process;
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    // Empty means failure: a time-out, a program that never started, or a non-zero exit. A silent
    // success gives "ok" instead, so ffmpeg runs with -loglevel error still read as success.
    if (!process.waitForFinished(limitMs) || process.exitCode() != 0)
        return {};
    const QByteArray output = process.readAllStandardOutput();
    return output.isEmpty() ? QByteArray("ok") : output;
}

}

bool MediaFiles::makeMovie(const QString &path, QSize size, int seconds, bool sound, bool noise)
{
    const QString dimensions = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // Noise sets each pixel's luma at random over fixed grey chroma, so it compresses badly;
    // testsrc2 is a moving test pattern, both at 30 frames a second.
    const QString picture = noise ? QStringLiteral("nullsrc=s=%1:r=30,geq=random(1)*255:128:128").arg(dimensions)
                                  : QStringLiteral("testsrc2=size=%1:rate=30").arg(dimensions);
    QStringList arguments{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", picture};
    if (sound)
        arguments << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000" << "-c:a" << "pcm_s16le";
    arguments << "-t" << QString::number(seconds) << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-qp" << "0"
              << "-f" << "mov" << path;
    return !run(QStringLiteral("ffmpeg"), arguments).isEmpty();
}

bool MediaFiles::makeScreenMovie(const QString &path, QSize size, double stillBefore, int movingFrames,
                                 double stillAfter)
{
    // trim keeps the first movingFrames frames and tpad repeats the first and last of them for the
    // still stretches: for 1, 2.0 and 1.0 the movie never changes and lasts about 3.03 s.
    const QString screen = QStringLiteral("testsrc2=size=%1x%2:rate=30,trim=end_frame=%3,"
                                          "tpad=start_mode=clone:start_duration=%4:stop_mode=clone:stop_duration=%5")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(movingFrames)
                               .arg(stillBefore)
                               .arg(stillAfter);
    return !run(QStringLiteral("ffmpeg"), {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           screen, "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-f", "mov",
                                           path})
                .isEmpty();
}

MediaInfo MediaFiles::probe(const QString &path)
{
    // -count_frames makes ffprobe decode the whole file so nb_read_frames holds a real count.
    const QByteArray json = run(QStringLiteral("ffprobe"),
                                {"-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,codec_name,width,height,pix_fmt,bit_rate,sample_rate,channels,"
                                 "nb_read_frames:format=duration",
                                 "-of", "json", path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    MediaInfo info;
    // ffprobe's JSON gives duration, bit rate, sample rate and frame count as strings, hence
    // toString before the number; width, height and channels come as numbers. A failed run leaves
    // every field at zero.
    info.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue &value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        info.streams << type + QLatin1Char(' ') + stream.value("codec_name").toString();
        if (type == QLatin1String("video")) {
            info.size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
            info.pixelFormat = stream.value("pix_fmt").toString();
            info.videoBitRate = stream.value("bit_rate").toString().toLongLong();
            info.frames = stream.value("nb_read_frames").toString().toInt();
        } else if (type == QLatin1String("audio")) {
            info.sampleRate = stream.value("sample_rate").toString().toInt();
            info.channels = stream.value("channels").toInt();
        }
    }
    return info;
}

QList<StillStretch> MediaFiles::stillStretches(const QString &path)
{
    // -50 dB: a lossy encoder's touches to an unchanged picture stay below it, a window moving 40 pixels does not.
    const QString log = QString::fromUtf8(run(QStringLiteral("ffmpeg"),
                                              {"-nostdin", "-hide_banner", "-nostats", "-loglevel", "info", "-i", path,
                                               "-map", "0:v:0", "-vf", "freezedetect=n=-50dB:d=0.2", "-f", "null", "-"},
                                              QProcess::MergedChannels));
    // Each freeze logs a freeze_start and, if the picture moves again, a freeze_end; an end with
    // no start before it is dropped.
    static const QRegularExpression edge("lavfi\\.freezedetect\\.freeze_(start|end): ([0-9.]+)");
    QList<StillStretch> stretches;
    for (const QRegularExpressionMatch &match : edge.globalMatch(log)) {
        const double at = match.captured(2).toDouble();
        if (match.captured(1) == QLatin1String("start"))
            stretches.append({at, -1});
        else if (!stretches.isEmpty())
            stretches.last().end = at;
    }
    // A freeze still open when the log ends lasts to the movie's end: a start at 2.5 in a 4.0 s
    // movie becomes 2.5 to 4.0.
    if (!stretches.isEmpty() && stretches.last().end < 0)
        stretches.last().end = probe(path).duration;
    return stretches;
}

QByteArray MediaFiles::head(const QString &path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}
