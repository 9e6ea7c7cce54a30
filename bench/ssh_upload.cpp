// Uploads one file through QVSSHSession (SCP, or SFTP with --sftp) and prints the seconds the transfer took,
// without connecting and authenticating; the cipher the session negotiated goes to standard error as
// "cipher: NAME". Used by ssh-upload.sh.
#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libssh2.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const bool bySftp = arguments.removeAll(QStringLiteral("--sftp")) > 0;
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: ssh_upload [--sftp] HOST:PORT USER PRIVATE-KEY LOCAL-FILE REMOTE-FILE\n");
        return 2;
    }
    QTemporaryDir folder;
    QVSSHSession session(arguments[0], arguments[1]);
    if (!session.connect() || !session.checkHostKey(folder.filePath("knownHosts"))
        || !session.authenticateByKeyFiles(arguments[2] + ".pub", arguments[2], {})) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error().lastError()));
        return 1;
    }
    std::fprintf(stderr, "cipher: %s\n", libssh2_session_methods(session.handle(), LIBSSH2_METHOD_CRYPT_CS));
    QVSFTPChannel sftp(session);
    if (bySftp && !sftp.connect()) {
        std::fprintf(stderr, "%s\n", qPrintable(sftp.error().lastError()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const bool sent = bySftp ? sftp.writeFile(arguments[3], arguments[4]) : session.uploadFile(arguments[3], arguments[4]);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!sent) {
        std::fprintf(stderr, "%s\n", qPrintable((bySftp ? sftp.error() : session.error()).lastError()));
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
