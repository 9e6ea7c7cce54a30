#pragma once

#include "platform/screen/ScreenRecorder.h"

#include <QRect>
#include <QString>

// Records an area of an X11 screen into a movie with the ffmpeg program: the cursor when asked, the default
// PulseAudio (or PipeWire-Pulse) source as sound when asked and available. Every frame is kept, still or not, so the
// movie lasts as long as the recording; the encoder makes an unchanged frame cost little. The encoder runs in its
// own process; stopping asks it to finish the file, so the movie stays readable.
class ScreenAreaRecorder : public ScreenRecorder
{
    Q_OBJECT
public:
    struct Settings
    {
        QString display;      // the X display, ":0"
        QRect area;           // device pixels of the X screen; even sizes
        bool cursor = true;
        bool microphone = false;
        QString outputPath;   // replaced when present
    };

    explicit ScreenAreaRecorder(QObject *parent = nullptr);

    // finished() never comes from inside start(), not even when ffmpeg cannot be started.
    void start(const Settings &settings);
    // The request's area on this process's X display.
    void record(const Request &request) override;
    void stop() override;
    bool isRecording() const override { return m_process != nullptr; }
    bool knowsWindowPositions() const override { return true; }

    // The ffmpeg arguments of a recording; sound: whether the microphone goes in.
    static QStringList arguments(const Settings &settings, bool sound);
    // Where ffmpeg writes its report of the recording into outputPath.
    static QString reportPath(const QString &outputPath);
    // The wall-clock time, in seconds since the epoch, of the first frame that a report tells; 0 when it tells none.
    static double firstFrameTime(const QString &reportPath);

private:
    void startEncoder(bool sound) override;
    void encoderEnded(const QString &error, bool report = true) override;

    Settings m_settings;
    qint64 m_stoppedAtMs = 0;  // wall clock, as ffmpeg stamps the frames
};
