#include "login-helper/QVAppDelegate.h"

#include "core/CoreStrings.h"
#include "platform/base/Log.h"
#include "platform/process/InstanceSocket.h"

#include <QProcess>

QVAppDelegate::QVAppDelegate(const QString &program) : m_program(program)
{
}

void QVAppDelegate::applicationDidFinishLaunching()
{
    FW_LOG_INFO(QStringLiteral("Ferrywing 4 Launch Helper Start"));
    FW_LOG_INFO(QStringLiteral("Opening Bundle %1").arg(QStringLiteral("net.quorvo.Ferrywing4")));
    // An empty message only asks: the running instance answers it and does nothing, and nothing is taken over. An
    // instance busy starting may not answer in time; only a socket nobody listens on means none runs.
    if (InstanceSocket::forward(InstanceSocket::path(CoreStrings::singleInstanceName), {}, std::chrono::seconds(2))
        != InstanceSocket::HandOver::NotListening) {
        FW_LOG_INFO(QStringLiteral("Ferrywing 4 is already running"));
    } else {
        // Whether it started is not reported; the helper quits either way.
        QProcess::startDetached(m_program, {});
        FW_LOG_INFO(QStringLiteral("Launching %1").arg(m_program));
    }
    FW_LOG_INFO(QStringLiteral("Ferrywing 4 Launch Helper end"));
}
