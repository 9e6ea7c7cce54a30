#pragma once

#include "capture/ScreenRecording/FfmpegConversion.h"

#include <QObject>
#include <QString>

#include <functional>

// Turns a recording into an animated GIF next to it, with a palette made for the movie, so the file stays small and
// its colours clean. Succeeds when ffmpeg does; the GIF may still be missing then, which the upload reports.
class GifConversion : public QObject
{
    Q_OBJECT
public:
    using Finished = std::function<void(bool succeeded, const QString &gifPath)>;

    explicit GifConversion(QObject *parent = nullptr);

    // seconds: how long the recording was, which the GIF then lasts (FfmpegConversion::recordedLengthFilters); 0
    // keeps the movie's length.
    void convert(const QString &moviePath, int timeoutMs, Finished finished, double seconds = 0);

    // The movie's path with ".gif" for its extension.
    static QString gifPath(const QString &moviePath);
    // The ffmpeg arguments up to the output.
    static QStringList arguments(const QString &moviePath, double seconds = 0);

private:
    FfmpegConversion m_conversion;
};
