// An adb server with one ready device whose screen is a given picture, until killed: on a free loopback port, whose
// number it prints, or on a local socket.
//   capture_e2e_adb_server tcp SCREEN.png
//   capture_e2e_adb_server SOCKET_PATH SCREEN.png

#include "tests/support/FakeAdbServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QFile screen(arguments.value(1));
    if (arguments.size() != 2 || !screen.open(QIODevice::ReadOnly)) {
        std::fputs("usage: capture_e2e_adb_server tcp|SOCKET_PATH SCREEN.png\n", stderr);
        return 2;
    }
    const bool tcp = arguments.at(0) == QLatin1String("tcp");
    const auto server = tcp ? std::make_unique<FakeAdbServer>() : std::make_unique<FakeAdbServer>(arguments.at(0));
    server->setDevices("emulator-5554\tdevice\n");
    server->setScreen(screen.readAll());
    if (tcp)
        std::printf("%u\n", unsigned(server->port()));
    std::fflush(stdout);
    return application.exec();
}
