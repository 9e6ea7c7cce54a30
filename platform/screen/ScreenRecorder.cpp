#include "platform/screen/ScreenRecorder.h"

#include "platform/screen/ScreenAreaRecorder.h"
#include "platform/screen/ScreenCastRecorder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Time for an encoder to finish the file once asked, then for the termination request. A loaded machine takes
// seconds to encode the frames it grabbed before the stop, and a termination request cuts them off the movie.
constexpr int stopStepMs = 30000;
constexpr int errorTailBytes = 2000;

}

ScreenRecorder::ScreenRecorder(QObject *parent) : QObject(parent)
{
}

ScreenRecorder::~ScreenRecorder()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished();
}

std::unique_ptr<ScreenRecorder> ScreenRecorder::forSession()
{
    // An X client inside Wayland sees only the other X clients: the screen belongs to the compositor.
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return std::make_unique<ScreenCastRecorder>();
    return std::make_unique<ScreenAreaRecorder>();
}

void ScreenRecorder::startEncoderProcess(const Encoder &encoder)
{
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    process->setProgram(QStandardPaths::findExecutable(encoder.program));
    process->setArguments(encoder.arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    if (encoder.childSetUp)
        process->setChildProcessModifier(encoder.childSetUp);
    if (!encoder.environment.isEmpty())
        process->setEnvironment(QProcess::systemEnvironment() + encoder.environment);
    connect(process, &QProcess::finished, this,
            [this, process, encoder](int exitCode, QProcess::ExitStatus status) {
        const QString tail = QString::fromUtf8(process->readAllStandardError().right(errorTailBytes)).trimmed();
        const bool written = QFileInfo(encoder.outputPath).size() > 0;
        const bool clean = status == QProcess::NormalExit && exitCode == 0;
        if (m_stopping && written && (clean || !encoder.cleanExitWhenStopped)) {
            encoderEnded({});
        } else if (m_sound && !m_stopping) {
            // A sound source that cannot be opened ends the encoder at once; the screen is recorded without it.
            emit microphoneUnavailable(tail);
            encoderEnded(QString(), false);
            startEncoder(false);
        } else if (!clean) {
            encoderEnded(QStringLiteral("%1 ended with status %2: %3").arg(encoder.program).arg(exitCode).arg(tail));
        } else {
            encoderEnded(QStringLiteral("%1 ended the recording on its own: %2").arg(encoder.program, tail));
        }
    });
    // QProcess reports this inside start(): finished() follows once the caller's start() has returned, so the
    // caller is never reset before it has set itself up.
    connect(process, &QProcess::errorOccurred, this, [this, process, name = encoder.name](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const QString reason = QStringLiteral("%1 could not be started: %2").arg(name, process->errorString());
        QTimer::singleShot(0, this, [this, process = QPointer<QProcess>(process), reason] {
            if (process && process == m_process.get())
                encoderEnded(reason);
        });
    });
    process->start();
}

void ScreenRecorder::escalate(QProcess *process, int step)
{
    QTimer::singleShot(stopStepMs, this, [this, process = QPointer<QProcess>(process), step] {
        if (!process || process != m_process.get() || process->state() == QProcess::NotRunning)
            return;
        if (step == 0) {
            process->terminate();
            escalate(process, 1);
        } else {
            process->kill();
        }
    });
}

bool ScreenRecorder::releaseEncoder()
{
    if (!m_process)
        return false;
    QProcess *process = m_process.release();
    process->disconnect(this);
    process->deleteLater();
    return true;
}
