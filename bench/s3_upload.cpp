// Uploads one file through the S3 client, set up from a "customs3" connection the way the S3 transport sets it
// up (path style, Signature Version 4, the transport's header fields, progress reports), and prints the seconds
// from the put until its answer, the file's SHA-256 for the signature included. Used by s3-upload.sh.
#include "connectors/s3/QVS3Connection.h"
#include "connectors/s3/S3Fields.h"
#include "connectors/s3api/QVS3Manager.h"
#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: s3_upload HOST:PORT ACCESS-KEY SECRET BUCKET LOCAL-FILE KEY\n");
        return 2;
    }
    const QVS3Connection connection({{QStringLiteral("uploadMethod"), S3Fields::compatibleType},
                                     {S3Fields::server, arguments[0]},
                                     {S3Fields::accessKey, arguments[1]},
                                     {S3Fields::bucket, arguments[3]},
                                     {QStringLiteral("s3_pathStyle"), true},
                                     {QStringLiteral("s3_ssl"), false}});
    const std::shared_ptr<QVS3Manager> client = connection.makeClient(arguments[2], true);
    QVS3RequestSerializer &serializer = client->requestSerializer();
    serializer.setValue(QStringLiteral("application/octet-stream; charset=utf-8"), QStringLiteral("Content-Type"));
    serializer.setValue(QStringLiteral("public-read"), QStringLiteral("x-amz-acl"));
    serializer.setValue(QStringLiteral("max-age=31536000"), QStringLiteral("Cache-Control"));

    int status = 1;
    QElapsedTimer timer;
    timer.start();
    // Starts from the worker pool as the transport does; the answers come back on this (main) thread.
    Dispatch::global(Dispatch::Priority::Low, [&] {
        client->putObjectWithFile(
            arguments[4], arguments[5], [](qint64, qint64, qint64) {},
            [&](const HttpResponse &) {
                std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
                status = 0;
                application.quit();
            },
            [&](const Error &error) {
                std::fprintf(stderr, "%s\n", qPrintable(error.description));
                application.quit();
            });
    });
    application.exec();
    return status;
}
