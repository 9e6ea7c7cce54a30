#pragma once

#include "capture/ScreenRecording/FfmpegConversion.h"

#include <QObject>
#include <QString>

#include <functional>

// Re-encodes a finished screen recording to MPEG-4: H.264 in yuv420p at the movie's size (rounded down to even),
// and AAC at 44.1 kHz in two channels when the movie has sound. Exactly one of the two callbacks runs, on the main
// thread; the error only reaches the log. The encoder is a process of its own.
class QVConvertAsset : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit QVConvertAsset(QObject *parent = nullptr);

    void setSuccessBlock(Callback success) { m_successBlock = std::move(success); }
    void setFailureBlock(Callback failure) { m_failureBlock = std::move(failure); }
    // compression: the lower bit rate; otherwise the higher one. seconds: how long the recording was, which the video
    // then lasts (FfmpegConversion::recordedLengthFilters); 0 keeps the source's length.
    void convertAsset(const QString &source, const QString &output, bool compression, int timeoutMs,
                      double seconds = 0);

    // The ffmpeg arguments up to the output.
    static QStringList arguments(const QString &source, bool compression, double seconds = 0);

private:
    FfmpegConversion m_conversion;
    Callback m_successBlock;
    Callback m_failureBlock;
};
