// Runs the local endpoint on a free loopback port with a fresh shared key, prints "PORT KEY" and, once one upload
// has been received and handed over, its size and the process's peak memory in KiB, then ends. Given an SSH server,
// it first sends the received file there by SFTP, as an upload of it would; the SFTP session is opened while the body
// arrives, as soon as the endpoint announces the upload. A harness for profiling the endpoint apart from the program
// and for status-load.sh; no row of bench/run-all.sh times it (endpoint-upload.sh times the program).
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
#include <future>
#include <memory>

namespace {

// An SFTP session to HOST:PORT USER PRIVATE-KEY REMOTE-FILE, opened on a thread of its own.
class SftpTarget
{
public:
    explicit SftpTarget(QStringList server) : m_server(std::move(server)), m_session(m_server[0], m_server[1])
    {
        m_opened = std::async(std::launch::async, [this] {
            return m_session.connect() && m_session.checkHostKey(m_folder.filePath("knownHosts"))
                   && m_session.authenticateByKeyFiles(m_server[2] + ".pub", m_server[2], {}) && m_sftp.connect();
        });
    }

    bool send(const QString &path)
    {
        const bool sent = m_opened.get() && m_sftp.writeFile(path, m_server[3]);
        if (!sent)
            std::fprintf(stderr, "%s %s\n", qPrintable(m_session.error().lastError()),
                         qPrintable(m_sftp.error().lastError()));
        return sent;
    }

private:
    QStringList m_server;
    QTemporaryDir m_folder;
    QVSSHSession m_session;
    QVSFTPChannel m_sftp{m_session};
    std::future<bool> m_opened;  // last: its thread uses the others
};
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
    std::unique_ptr<SftpTarget> target;
    const auto announce = [&](const QString &) {
        if (!server.isEmpty() && !target)
            target = std::make_unique<SftpTarget>(server);
    };
    QVLocalEndpoint endpoint(
        connections,
        [&](const QString &path, const QString &connectionKey) {
            announce(connectionKey);
            if (target && !target->send(path))
                status = 1;
            rusage usage = {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%lld %ld\n", static_cast<long long>(QFileInfo(path).size()), usage.ru_maxrss);
            std::fflush(stdout);
            // The reply may still be on its way.
            QTimer::singleShot(std::chrono::seconds(1), &application, &QCoreApplication::quit);
        },
        QStringLiteral("4.0"), QStringLiteral("0"), 0, announce);
    if (!endpoint.start())
        return 1;
    std::printf("%u %s\n", endpoint.port(), qPrintable(key));
    std::fflush(stdout);
    application.exec();
    return status;
}
