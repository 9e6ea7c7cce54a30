/*
 * Starts a dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it, so session-bus connections made
 * afterwards in this process reach that bus; once a start has succeeded, later calls return at
 * once.
 */
#include "tests/support/PrivateSessionBus.h"

#include <QStandardPaths>

namespace {

bool &started()
{
    static bool value = false;
    return value;
}

QProcess &daemon()
{
    static QProcess process;
    return process;
}

}

bool PrivateSessionBus::start()
{
    if (started())
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return false;
    daemon().start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
    if (!daemon().waitForStarted() || !daemon().waitForReadyRead(5000))
        return false;
    // With --print-address=1 the daemon writes its address on standard output as its first line;
    // an empty line counts as failure.
    const QByteArray address = daemon().readLine().trimmed();
    if (address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    started() = true;
    return true;
}

bool PrivateSessionBus::available()
{
    return started();
}

void PrivateSessionBus::stop()
{
    daemon().terminate();
    daemon().waitForFinished(5000);
}
