// An adb server with one ready device whose screen is a given picture, until killed or asked to end ("adb
// kill-server"): on a loopback port (a free one unless given), whose number it prints, or on a local socket.
//   capture_e2e_adb_server tcp[:PORT] SCREEN.png
//   capture_e2e_adb_server SOCKET_PATH SCREEN.png

#include "tests/support/FakeAdbServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QFile screen(arguments.value(1));
    if (arguments.size() != 2 || !screen.open(QIODevice::ReadOnly)) {
        std::fputs("usage: capture_e2e_adb_server tcp[:PORT]|SOCKET_PATH SCREEN.png\n", stderr);
        return 2;
    }
    const QString where = arguments.at(0);
    const bool tcp = where == QLatin1String("tcp") || where.startsWith(QLatin1String("tcp:"));
    const auto server = tcp ? std::make_unique<FakeAdbServer>(static_cast<quint16>(where.section(':', 1).toUInt()))
                            : std::make_unique<FakeAdbServer>(where);
    server->setDevices("emulator-5554\tdevice\n");
    server->setScreen(screen.readAll());
    // The answer goes out before the server does.
    server->setKilled([] { QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit); });
    if (tcp)
        std::printf("%u\n", unsigned(server->port()));
    std::fflush(stdout);
    return application.exec();
}
