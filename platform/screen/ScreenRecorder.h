#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

// A recording of the screen into a movie (lossless H.264 in a QuickTime file, constant 30 frames a second) that
// runs until it is stopped. The session decides how: the X server read directly, or on Wayland the desktop's
// screen-cast portal, which may ask the user first.
class ScreenRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 30;

    // A monitor of the desktop.
    struct Screen
    {
        QString name;
        QRect geometry;  // logical pixels of the desktop
        QRect pixels;    // device pixels of the desktop
    };
    struct Request
    {
        QRect screen;         // the recorded screen, device pixels of the desktop
        QRect area;           // the part of it to record, same pixels; even sizes
        bool cursor = true;
        bool microphone = false;
        QString outputPath;   // replaced when present
        QString restoreToken{}; // the screen-cast portal's token of an earlier session, so it need not ask again
        QList<Screen> screens = {};  // every monitor, the recorded one among them
    };

    // A running encoder is killed with the recorder.
    ~ScreenRecorder() override;

    // The recorder for this desktop session.
    static std::unique_ptr<ScreenRecorder> forSession();

    // finished() or refused() never come from inside record().
    virtual void record(const Request &request) = 0;
    // Ends the recording; finished() follows once the movie is complete.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // Whether the program knows where its own windows are on the recorded screen, so that it can keep them out of
    // the area; a Wayland desktop places windows without saying where.
    virtual bool knowsWindowPositions() const = 0;

signals:
    // The microphone could not be opened; the recording goes on without sound.
    void microphoneUnavailable(const QString &reason);
    // error is empty when the movie was written completely. seconds: the time from the movie's first frame to the
    // stop, when the recorder can tell (0 otherwise); the encoder may have seen the stop a little late or early, so
    // the movie can last a little more or less.
    void finished(const QString &error, double seconds);
    // The desktop did not let the screen be recorded (no service, or the user declined): nothing was recorded.
    void refused(const QString &message);
    // The screen-cast portal handed out the token for the next recording's request; each one is good once.
    void restoreTokenIssued(const QString &token);

protected:
    explicit ScreenRecorder(QObject *parent = nullptr);

    struct Encoder
    {
        QString program;          // found in PATH
        QString name;             // in the messages of a failed start
        QStringList arguments;
        QString outputPath;
        // Whether a stopped encoder must also end with status 0 for its movie to count as complete.
        bool cleanExitWhenStopped = false;
        std::function<void()> childSetUp = {};  // run in the child before the program, when given
        QStringList environment = {};  // "NAME=value" added to the program's environment
    };

    // Starts the encoder of the recording, with sound or not (m_sound). Its end comes to encoderEnded(): with no
    // error once it was stopped and wrote its movie; without a report after a sound source failed, when the screen
    // is recorded again without sound; otherwise with what went wrong. A failed start is reported after the
    // caller's start has returned.
    void startEncoderProcess(const Encoder &encoder);
    virtual void startEncoder(bool sound) = 0;
    virtual void encoderEnded(const QString &error, bool report = true) = 0;
    // After the encoder was asked to finish: while it is still the current one, a termination request after a
    // while, then the kill.
    void escalate(QProcess *process, int step = 0);
    // Lets the current encoder go, its reports to this recorder with it; false when there was none.
    bool releaseEncoder();

    // The encoder of the recording, in a process of its own.
    std::unique_ptr<QProcess> m_process;
    bool m_sound = false;
    bool m_stopping = false;
};
