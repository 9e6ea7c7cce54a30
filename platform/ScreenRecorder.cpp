#include "platform/ScreenRecorder.h"

#include "platform/ScreenAreaRecorder.h"
#include "platform/ScreenCastRecorder.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

// Time for an encoder to finish the file once asked, then for the termination request.
constexpr int stopStepMs = 5000;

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
