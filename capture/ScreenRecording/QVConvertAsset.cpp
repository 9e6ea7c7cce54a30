/*
 * Builds libx264 and AAC MP4 arguments and runs them through a FfmpegConversion, turning its
 * result into one of two stored callbacks. The success callback fires only when the output got its
 * final name, not merely when ffmpeg exited cleanly. Both callbacks are set before convertAsset()
 * is called, since the completion invokes them directly.
 */
#include "capture/ScreenRecording/QVConvertAsset.h"

#include "platform/base/Log.h"

#include <QFileInfo>

namespace {

constexpr qint64 compressedBitRate = 2097152;
constexpr qint64 highQualityBitRate = 4194304;

}

QVConvertAsset::QVConvertAsset(QObject *parent) : QObject(parent)
{
}

QStringList QVConvertAsset::arguments(const QString &source, bool compression, double seconds)
{
    const QString bitRate = QString::number(compression ? compressedBitRate : highQualityBitRate);
    // The rate-control buffer is twice the bit rate, and the maximum rate equals the target, so
    // peaks are capped.
    const QString buffer = QString::number(2 * (compression ? compressedBitRate : highQualityBitRate));
    // Screen grabs come in full-colour pixels, for which libx264 would pick a profile few players can show.
    const QString filters = FfmpegConversion::recordedLengthFilters(seconds) + "scale=trunc(iw/2)*2:trunc(ih/2)*2";
    // The trailing ? makes the audio map optional, so a recording without sound still converts.
    return {"-i",       source,    "-map",      "0:v:0",      "-map", "0:a:0?", "-vf",      filters,
            "-c:v",     "libx264", "-preset",   "veryfast",   "-b:v", bitRate,  "-maxrate", bitRate,
            "-bufsize", buffer,    "-pix_fmt",  "yuv420p",    "-c:a", "aac",    "-ar",      "44100",
            "-ac",      "2",       "-movflags", "+faststart", "-f",   "mp4"};
}

void QVConvertAsset::convertAsset(const QString &source, const QString &output, bool compression, int timeoutMs,
                                  double seconds)
{
    // This only logs. The old file is replaced by the rename at the end of a successful run, and
    // stays if the run fails.
    if (QFileInfo(output).size() > 0)
        FW_LOG_INFO(QStringLiteral("Removing: %1").arg(output));
    const QStringList all = arguments(source, compression, seconds);
    m_conversion.start(all, output, timeoutMs, [this](const FfmpegConversion::Result &result) {
        if (result.written) {
            m_successBlock();
            return;
        }
        FW_LOG_ERROR(QStringLiteral("Converting error: %1").arg(result.error));
        m_failureBlock();
    });
}
