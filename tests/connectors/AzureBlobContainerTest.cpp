// The SAS blob client against Azurite, which checks the signatures and every block's Content-MD5.
#include "connectors/azure/AzureBlobContainer.h"
#include "platform/security/Crypto.h"
#include "tests/connectors/AzureSas.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

namespace {

class AzureBlobContainerTest : public ConnectorFixture
{
protected:
    // Builds the container from the shared test account, container and given signature. A refusal
    // is reported as a test failure together with its description.
    static std::shared_ptr<AzureBlobContainer> container(const QString &sas)
    {
        AzureBlobContainer::Failure failure;
        auto made = AzureBlobContainer::fromUrl(AzureBlobContainer::containerUrl(azureAccount(), azureContainer, sas),
                                                &failure);
        EXPECT_TRUE(made) << failure.description.toStdString();
        return made;
    }

    // The public address of a blob, which carries no signature.
    static QString link(const QString &blob)
    {
        return QStringLiteral("https://%1/%2/%3").arg(azureHost(), azureContainer, blob);
    }
};

TEST(AzureContainerUrlTest, OnlyAnHttpsContainerAddressWithASignatureMakesAContainer)
{
    const QString sas = QStringLiteral("?sv=2021-08-06&sig=abc%2Bdef");
    const struct
    {
        QString url;
        QString address;  // empty: refused
    } cases[] = {
        {AzureBlobContainer::containerUrl(QStringLiteral("account1"), QStringLiteral("files"), sas),
         QStringLiteral("https://account1.blob.core.windows.net/files")},
        // Stored without its "?", the signature runs into the container's name.
        {AzureBlobContainer::containerUrl(QStringLiteral("account1"), QStringLiteral("files"), sas.mid(1)), {}},
        // An account name that would move the host and carry the signature elsewhere.
        {AzureBlobContainer::containerUrl(QStringLiteral("evil.example/x?"), QStringLiteral("files"), sas), {}},
        {AzureBlobContainer::containerUrl(QStringLiteral("account_1"), QStringLiteral("files"), sas), {}},
        {AzureBlobContainer::containerUrl(QStringLiteral("account1"), QStringLiteral("ab"), sas), {}},
        {AzureBlobContainer::containerUrl(QStringLiteral("account1"), QStringLiteral("files"), {}), {}},
        {QStringLiteral("http://account1.blob.core.windows.net/files") + sas, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        AzureBlobContainer::Failure failure;
        const auto made = AzureBlobContainer::fromUrl(c.url, &failure);
        // A refused URL must give no container and a non-empty description, and an accepted one
        // must give an empty description.
        EXPECT_EQ(made ? made->primaryAddress() : QString(), c.address);
        EXPECT_EQ(failure.description.isEmpty(), !c.address.isEmpty());
        if (made) {
            // Spaces are percent-encoded and slashes kept, and a link never carries the signature.
            EXPECT_EQ(made->linkFor(QStringLiteral("a b/c.png")), c.address + QStringLiteral("/a%20b/c.png"));
            EXPECT_FALSE(made->linkFor(QStringLiteral("x")).contains(QStringLiteral("sig")));
        }
    }
}

// The two ways a file goes up: one request up to the single-put limit, blocks and a block list above it.
const struct
{
    const char *name;
    qint64 singlePutLimit;
} uploadWays[] = {
    {"one-put", AzureBlobContainer::defaultSinglePutLimit},
    {"blocks", AzureBlobContainer::blockSize},
};

TEST_F(AzureBlobContainerTest, AFileGoesUpWholeWithItsTypeAndReportsEachMebibyte)
{
    SKIP_WITHOUT_PEERS();
    // 3,500,000 bytes is about 3.34 MiB, which rounds up to an estimate of 4. This gives one
    // report per mebibyte, {4,1} through {4,4}, and four blocks on the block path.
    const QByteArray content = Crypto::randomBytes(3500000);
    const QString path = writeFile(QStringLiteral("large.bin"), content);
    for (const auto &way : uploadWays) {
        SCOPED_TRACE(way.name);
        const QString blob = QStringLiteral("whole/%1.bin").arg(QString::fromLatin1(way.name));
        QList<std::pair<qint64, qint64>> reports;
        const auto made = container(validSas());
        made->setSinglePutLimitForTesting(way.singlePutLimit);
        const std::optional<AzureBlobContainer::Failure> failure =
            made->uploadBlockBlob(blob, path, QStringLiteral("image/png"), [&reports](qint64 estimated, qint64 sent) {
                reports.append({estimated, sent});
            });

        ASSERT_FALSE(failure) << failure->description.toStdString();
        EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{4, 1}, {4, 2}, {4, 3}, {4, 4}}));
        const HttpResponse stored = azureRequest("GET", link(blob));
        EXPECT_EQ(stored.body, content);
        EXPECT_EQ(stored.headers.value(QStringLiteral("Content-Type")), QStringLiteral("image/png"));
    }
    const HttpResponse blocks =
        azureRequest("GET", link(QStringLiteral("whole/blocks.bin")) + QStringLiteral("?comp=blocklist"));
    EXPECT_EQ(blocks.body.count("<Block>"), 4) << blocks.body.toStdString();
    // The blob written in one request must carry the base64 MD5 of the whole content.
    const HttpResponse onePut = azureRequest("HEAD", link(QStringLiteral("whole/one-put.bin")));
    EXPECT_EQ(onePut.headers.value(QStringLiteral("Content-MD5")),
              QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Md5, content).toBase64()));
}

TEST_F(AzureBlobContainerTest, ARefusedSignatureGivesTheServicesMessageAndStoresNothing)
{
    SKIP_WITHOUT_PEERS();
    const QString key = TestEnvironment::peer("FW_TEST_AZURE_KEY");
    const struct
    {
        const char *name;
        QString sas;
    } cases[] = {
        {"tampered", validSas().replace(QStringLiteral("sig="), QStringLiteral("sig=AAAA"))},
        {"expired", AzureSas::accountSas(azureAccount(), key, QDateTime::currentDateTimeUtc().addSecs(-60))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString blob = QStringLiteral("refused-%1.txt").arg(QString::fromLatin1(c.name));
        const std::optional<AzureBlobContainer::Failure> failure =
            container(c.sas)->uploadBlockBlob(blob, writeFile(blob, "refused"), QStringLiteral("text/plain"));
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->message.startsWith(QStringLiteral("Server failed to authenticate the request")))
            << failure->message.toStdString();
        EXPECT_EQ(failure->shownText(), failure->message);
        // The description must not contain the signature, and a 404 afterwards shows that nothing
        // was stored.
        EXPECT_FALSE(failure->description.contains(QStringLiteral("sig=")));
        EXPECT_EQ(azureRequest("HEAD", link(blob)).statusCode, 404);
    }
}

TEST_F(AzureBlobContainerTest, DeletedBlobIsGoneAndASecondDeleteFails)
{
    SKIP_WITHOUT_PEERS();
    const auto made = container(validSas());
    ASSERT_FALSE(made->uploadBlockBlob(QStringLiteral("gone.txt"), writeFile(QStringLiteral("gone.txt"), "x"),
                                       QStringLiteral("text/plain")));
    // A successful delete returns no failure.
    EXPECT_FALSE(made->deleteBlob(QStringLiteral("gone.txt")));
    EXPECT_EQ(azureRequest("HEAD", link(QStringLiteral("gone.txt"))).statusCode, 404);
    const std::optional<AzureBlobContainer::Failure> again = made->deleteBlob(QStringLiteral("gone.txt"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->description.contains(QStringLiteral("404"))) << again->description.toStdString();
    // The error body's own words win over the status line.
    EXPECT_TRUE(again->shownText().startsWith(QStringLiteral("The specified blob does not exist.")))
        << again->shownText().toStdString();
}

TEST_F(AzureBlobContainerTest, AnUploadThatStopsMidwayLeavesNoBlob)
{
    SKIP_WITHOUT_PEERS();
    // Four blocks, so that stopping after the first reported mebibyte leaves the upload unfinished
    // in both ways.
    const qint64 size = 4 * AzureBlobContainer::blockSize;
    const QString path = writeFile(QStringLiteral("changing.bin"), QByteArray(size, 'c'));
    const struct
    {
        const char *name;
        std::function<void(AzureBlobContainer &)> stop;
        QString failure;  // how the failure's description begins
    } cases[] = {
        {"grows",
         [path](AzureBlobContainer &) {
             QFile file(path);
             // Appends four bytes, so the file's size differs from the size the upload started
             // with.
             file.open(QIODevice::Append) && file.write("more");
         },
         path + QStringLiteral(" changed while it was uploaded.")},
        {"shrinks", [path](AzureBlobContainer &) { QFile::resize(path, AzureBlobContainer::blockSize); },
         path + QStringLiteral(" changed while it was uploaded.")},
        {"cancelled", [](AzureBlobContainer &container) { container.cancelAllOperations(); },
         QStringLiteral("cancelled")},
    };
    for (const auto &way : uploadWays) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            // Rewrites the file for every case, because the previous case grew or shrank it.
            writeFile(QStringLiteral("changing.bin"), QByteArray(size, 'c'));
            const QString blob =
                QStringLiteral("changing-%1-%2.bin").arg(QString::fromLatin1(way.name), QString::fromLatin1(c.name));
            const auto made = container(validSas());
            made->setSinglePutLimitForTesting(way.singlePutLimit);
            const std::optional<AzureBlobContainer::Failure> failure =
                made->uploadBlockBlob(blob, path, QStringLiteral("application/octet-stream"),
                                      [&c, &made](qint64, qint64 sent) {
                                          // The first progress report (one mebibyte sent) triggers
                                          // the stop, which puts it in the middle of the upload.
                                          if (sent == 1)
                                              c.stop(*made);
                                      });
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->description.startsWith(c.failure)) << failure->description.toStdString();
            // Whichever way the upload stopped, no blob may remain.
            EXPECT_EQ(azureRequest("HEAD", link(blob)).statusCode, 404);
        }
    }
}

TEST_F(AzureBlobContainerTest, AnEmptyFileMakesAnEmptyBlobAndReportsOnce)
{
    SKIP_WITHOUT_PEERS();
    int reports = 0;
    ASSERT_FALSE(container(validSas())
                     ->uploadBlockBlob(QStringLiteral("empty.txt"), writeFile(QStringLiteral("empty.txt"), {}),
                                       QStringLiteral("text/plain"), [&reports](qint64, qint64) { ++reports; }));
    // An empty file still gives exactly one progress report and a stored blob with status 200 and
    // an empty body.
    EXPECT_EQ(reports, 1);
    const HttpResponse blob = azureRequest("GET", link(QStringLiteral("empty.txt")));
    EXPECT_EQ(blob.statusCode, 200);
    EXPECT_TRUE(blob.body.isEmpty());
}

}
