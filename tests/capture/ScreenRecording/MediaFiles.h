#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Movies made and read with the ffmpeg and ffprobe programs.
struct MediaInfo
{
    QStringList streams;  // codec type and name, "video h264", "audio aac"
    QSize size;
    QString pixelFormat;
    double duration = 0;
    qint64 videoBitRate = 0;
    int sampleRate = 0;
    int channels = 0;
    int frames = 0;
};

// A stretch of a movie in which the picture does not change, in seconds from the start.
struct StillStretch
{
    double start = 0;
    double end = 0;
};

class MediaFiles
{
public:
    // A movie as the recorder writes it: lossless H.264 in a QuickTime file, test pictures (or noise), with a tone
    // when sound is asked for.
    static bool makeMovie(const QString &path, QSize size, int seconds, bool sound, bool noise = false);
    // Such a movie of a screen that is still for stillBefore seconds, shows movingFrames frames of test pictures
    // (one: still throughout), then is still for stillAfter seconds.
    static bool makeScreenMovie(const QString &path, QSize size, double stillBefore, int movingFrames, double stillAfter);
    static MediaInfo probe(const QString &path);
    // The still stretches of at least 0.2 s as ffmpeg's freezedetect finds them; one lasting to the end ends there.
    static QList<StillStretch> stillStretches(const QString &path);
    static QByteArray head(const QString &path, int bytes);
};
