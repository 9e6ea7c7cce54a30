// Uploads one file as the Cloud Files transport does (authentication, the file's MD5, one PUT streamed from the
// file) and prints the seconds it takes. Used by swift-upload.sh.
#include "connectors/rackspace/RSClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: rackspace_upload AUTH-URL USER KEY CONTAINER FILE NAME\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    RSClient client(QUrl(arguments[0]), arguments[1], arguments[2]);
    RSStorageObject object{arguments[5], QStringLiteral("application/octet-stream"), {}};
    if (const std::optional<RSClient::Failure> failure =
            client.uploadObject(arguments[3], object, arguments[4], [](qint64, qint64) {})) {
        std::fprintf(stderr, "%d %s\n", failure->statusCode, qPrintable(failure->description()));
        return 1;
    }
    std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
    return 0;
}
