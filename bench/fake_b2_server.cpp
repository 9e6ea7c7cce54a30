// The tests' fake B2 server as a process of its own, so that curl and our client can upload to the same server:
// prints its port and serves until it is ended. Used by connector-upload.sh.
#include "tests/connectors/FakeB2Server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: fake_b2_server CERTIFICATE KEY RECOMMENDED-PART-SIZE\n");
        return 2;
    }
    FakeB2Server server(arguments[0], arguments[1], arguments[2].toLongLong());
    if (!server.isListening())
        return 1;
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    return application.exec();
}
