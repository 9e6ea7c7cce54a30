#pragma once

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

class MediaFiles
{
public:
    // A movie as the recorder writes it: lossless H.264 in a QuickTime file, test pictures (or noise), with a tone
    // when sound is asked for.
    static bool makeMovie(const QString &path, QSize size, int seconds, bool sound, bool noise = false);
    static MediaInfo probe(const QString &path);
    static QByteArray head(const QString &path, int bytes);
};
