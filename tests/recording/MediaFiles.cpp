/*
 * Makes and inspects movie files for recording tests by running ffmpeg and ffprobe as child
 * processes. run() returns empty bytes on failure and "ok" when a successful run printed nothing.
 * This lets makeMovie treat any non-empty result as success, while probe gets ffprobe's JSON.
 * probe converts fields that ffprobe reports as strings through toString; a failed run parses to
 * an empty object and leaves MediaInfo at its defaults.
 */
#include "tests/recording/MediaFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Two minutes for each program run.
constexpr int limitMs = 120000;

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that fails to start, runs past the limit or exits with a non-zero code all give
    // empty bytes.
    if (!process.waitForFinished(limitMs) || process.exitCode() != 0)
        return {};
    const QByteArray output = process.readAllStandardOutput();
    // Keeps a silent successful run apart from a failure.
    return output.isEmpty() ? QByteArray("ok") : output;
}

}

bool MediaFiles::makeMovie(const QString &path, QSize size, int seconds, bool sound, bool noise)
{
    const QString dimensions = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // With noise, each pixel gets random luma and neutral chroma of 128; otherwise a test pattern
    // at 30 frames per second.
    const QString picture = noise ? QStringLiteral("nullsrc=s=%1:r=30,geq=random(1)*255:128:128").arg(dimensions)
                                  : QStringLiteral("testsrc2=size=%1:rate=30").arg(dimensions);
    // -y overwrites an existing file, and -nostdin stops ffmpeg from waiting on input.
    QStringList arguments{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", picture};
    if (sound)
        arguments << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000" << "-c:a" << "pcm_s16le";
    // lavfi sources never end, so -t cuts the movie: 2 seconds at 30 fps gives 60 frames. With
    // libx264, -qp 0 makes the video lossless.
    arguments << "-t" << QString::number(seconds) << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-qp" << "0"
              << "-f" << "mov" << path;
    return !run(QStringLiteral("ffmpeg"), arguments).isEmpty();
}

MediaInfo MediaFiles::probe(const QString &path)
{
    const QByteArray json = run(QStringLiteral("ffprobe"),
                                {"-v", "error", "-count_frames", "-show_entries",
                                 "stream=codec_type,codec_name,width,height,pix_fmt,bit_rate,sample_rate,channels,"
                                 "nb_read_frames:format=duration",
                                 "-of", "json", path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    MediaInfo info;
    // ffprobe gives the duration as a string, for example "2.000000", which becomes 2.0.
    info.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue &value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        // For example "video h264".
        info.streams << type + QLatin1Char(' ') + stream.value("codec_name").toString();
        if (type == QLatin1String("video")) {
            info.size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
            info.pixelFormat = stream.value("pix_fmt").toString();
            info.videoBitRate = stream.value("bit_rate").toString().toLongLong();
            // ffprobe reports nb_read_frames only because the command passes -count_frames.
            info.frames = stream.value("nb_read_frames").toString().toInt();
        } else if (type == QLatin1String("audio")) {
            info.sampleRate = stream.value("sample_rate").toString().toInt();
            // channels is a JSON number, not a string, so it is read with toInt directly.
            info.channels = stream.value("channels").toInt();
        }
    }
    return info;
}

QByteArray MediaFiles::head(const QString &path, int bytes)
{
    QFile file(path);
    // Returns at most the given number of bytes, fewer for a shorter file, and empty bytes if the
    // file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}
