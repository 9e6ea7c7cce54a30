// Runs the local endpoint on a free loopback port with a fresh shared key, prints "PORT KEY" and, once one upload
// has been received and handed over, its size and the process's peak memory in KiB, then ends. Given an SSH server,
// it first sends the received file there by SFTP, as an upload of it would. Used by endpoint-upload.sh.
#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHSession.h"
#include "core/connections/ConnectionStore.h"
#include "core/endpoint/QVLocalEndpoint.h"
#include "core/endpoint/QVSignature.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

// HOST:PORT USER PRIVATE-KEY REMOTE-FILE
bool sendBySftp(const QStringList &server, const QString &path)
{
    QTemporaryDir folder;
    QVSSHSession session(server[0], server[1]);
    QVSFTPChannel sftp(session);
    const bool sent = session.connect() && session.checkHostKey(folder.filePath("knownHosts"))
        && session.authenticateByKeyFiles(server[2] + ".pub", server[2], {}) && sftp.connect()
        && sftp.writeFile(path, server[3]);
    if (!sent)
        std::fprintf(stderr, "%s %s\n", qPrintable(session.error().lastError()), qPrintable(sftp.error().lastError()));
    return sent;
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList server = application.arguments().mid(1);
    if (!server.isEmpty() && server.size() != 4) {
        std::fprintf(stderr, "usage: endpoint_receive [HOST:PORT USER PRIVATE-KEY REMOTE-FILE]\n");
        return 2;
    }
    UserDefaults &defaults = UserDefaults::standard();
    SecureDefaults settings(defaults);
    settings.setSecret(SecureDefaults::defaultSecret());
    ConnectionStore connections(settings);
    const QString key = QVSignature::createSharedKey(defaults);
    int status = 0;
    QVLocalEndpoint endpoint(
        connections,
        [&](const QString &path, const QString &) {
            if (!server.isEmpty() && !sendBySftp(server, path))
                status = 1;
            rusage usage = {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%lld %ld\n", static_cast<long long>(QFileInfo(path).size()), usage.ru_maxrss);
            std::fflush(stdout);
            // The reply may still be on its way.
            QTimer::singleShot(std::chrono::seconds(1), &application, &QCoreApplication::quit);
        },
        QStringLiteral("4.0"), QStringLiteral("0"), 0);
    if (!endpoint.start())
        return 1;
    std::printf("%u %s\n", endpoint.port(), qPrintable(key));
    std::fflush(stdout);
    application.exec();
    return status;
}
