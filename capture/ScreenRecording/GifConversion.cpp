/*
 * Builds the ffmpeg arguments for an animated GIF made from a recording and runs them through a
 * FfmpegConversion that writes the GIF beside the movie. When the run ends it logs the outcome and
 * reports success with the GIF's path. The filter graph splits the scaled stream in two: one
 * branch makes a palette from the frame differences, and the other is mapped through it.
 */
#include "capture/ScreenRecording/GifConversion.h"

#include "capture/ScreenRecording/RecordingStrings.h"
#include "platform/base/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// 15 frames a second at most 1280 pixels wide, one palette for the whole movie, and only the changed rectangle of
// each frame dithered again.
const QString gifFilter = QStringLiteral(
    "fps=15,scale=w=min(iw\\,1280):h=-1:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
    "[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle");

}

GifConversion::GifConversion(QObject *parent) : QObject(parent)
{
}

QString GifConversion::gifPath(const QString &moviePath)
{
    const QFileInfo movie(moviePath);
    // Example: /r/clip.mp4 gives /r/clip. followed by the GIF extension; only the last suffix is
    // replaced.
    return movie.dir().filePath(movie.completeBaseName() + QLatin1Char('.') + RecordingStrings::gifExtension);
}

QStringList GifConversion::arguments(const QString &moviePath, double seconds)
{
    // The length filters end with a comma when there are any, so they chain in front of the GIF
    // filter.
    return {"-i", moviePath, "-vf", FfmpegConversion::recordedLengthFilters(seconds) + gifFilter, "-f", "gif"};
}

void GifConversion::convert(const QString &moviePath, int timeoutMs, Finished finished, double seconds)
{
    FW_LOG_INFO(QStringLiteral("Converting %1 to gif").arg(QUrl::fromLocalFile(moviePath).toString()));
    const QString gif = gifPath(moviePath);
    // The logged command is built by the same function start() uses, so it matches what runs.
    FW_LOG_INFO(QStringLiteral("Executing task %1")
                    .arg(FfmpegConversion::command(arguments(moviePath, seconds), gif).join(QLatin1Char(' '))));
    m_conversion.start(arguments(moviePath, seconds), gif, timeoutMs,
                       [gif, finished = std::move(finished)](const FfmpegConversion::Result &result) {
                           const QString command = result.command.join(QLatin1Char(' '));
                           if (result.succeeded) {
                               FW_LOG_INFO(QStringLiteral("Successfully performed task: %1").arg(command));
                           } else {
                               FW_LOG_ERROR(QStringLiteral("Error while performing task: %1, %2").arg(command, result.error));
                           }
                           // Success is ffmpeg's exit status, not whether the file got its final
                           // name, so the path may not exist.
                           finished(result.succeeded, gif);
                       });
}
