// Uploads one file as the B2 or the Azure transport does and prints the seconds it takes, hashing included.
// The service host names go to the loopback port given. Used by connector-upload.sh.
#include "connectors/azure/AzureBlobContainer.h"
#include "connectors/b2/QVB2Client.h"
#include "core/SecureDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

int uploadToB2(const QStringList &arguments)
{
    // accountId, application key, bucket id, bucket name, file, name
    const auto client = QVB2Client::clientWith({arguments[0], arguments[1], arguments[2], arguments[3]});
    if (!client)
        return 1;
    const QVB2Client::UploadResult result = client->uploadFile(arguments[4], arguments[5], [](qint64, qint64) {}, {});
    if (result.failed()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return 1;
    }
    return 0;
}

int uploadToAzure(const QStringList &arguments)
{
    // account, container, SAS, file, blob
    AzureBlobContainer::Failure failure;
    const auto container = AzureBlobContainer::fromUrl(
        AzureBlobContainer::containerUrl(arguments[0], arguments[1], arguments[2]), &failure);
    if (container) {
        const std::optional<AzureBlobContainer::Failure> upload = container->uploadBlockBlob(
            arguments[4], arguments[3], QStringLiteral("application/octet-stream"), [](qint64, qint64) {});
        if (!upload)
            return 0;
        failure = *upload;
    }
    std::fprintf(stderr, "%s\n", qPrintable(failure.shownText()));
    return 1;
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const bool b2 = arguments.value(0) == QLatin1String("b2") && arguments.size() == 8;
    const bool azure = arguments.value(0) == QLatin1String("azure") && arguments.size() == 7;
    if (!b2 && !azure) {
        std::fprintf(stderr, "usage: connector_upload b2 CONNECT-TO ACCOUNT KEY BUCKET-ID BUCKET FILE NAME\n"
                             "       connector_upload azure CONNECT-TO ACCOUNT CONTAINER SAS FILE BLOB\n");
        return 2;
    }
    HttpClient::setConnectToForTesting(arguments[1].split(QLatin1Char(',')));
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    QElapsedTimer timer;
    timer.start();
    const int status = b2 ? uploadToB2(arguments.mid(2)) : uploadToAzure(arguments.mid(2));
    if (status == 0)
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
    return status;
}
