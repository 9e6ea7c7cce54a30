// The SAS blob client against Azurite, which checks the signatures and every block's Content-MD5.
#include "connectors/azure/AzureBlobContainer.h"
#include "platform/Crypto.h"
#include "tests/connectors/AzureSas.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

namespace {

class AzureBlobContainerTest : public ConnectorFixture
{
protected:
    static std::shared_ptr<AzureBlobContainer> container(const QString &sas)
    {
        AzureBlobContainer::Failure failure;
        auto made = AzureBlobContainer::fromUrl(AzureBlobContainer::containerUrl(azureAccount(), azureContainer, sas),
                                                &failure);
        EXPECT_TRUE(made) << failure.description.toStdString();
        return made;
    }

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
        EXPECT_EQ(made ? made->primaryAddress() : QString(), c.address);
        EXPECT_EQ(failure.description.isEmpty(), !c.address.isEmpty());
        if (made) {
            EXPECT_EQ(made->linkFor(QStringLiteral("a b/c.png")), c.address + QStringLiteral("/a%20b/c.png"));
            EXPECT_FALSE(made->linkFor(QStringLiteral("x")).contains(QStringLiteral("sig")));
        }
    }
}

TEST_F(AzureBlobContainerTest, ALargeFileGoesUpInBlocksAndReadsBackIdentical)
{
    SKIP_WITHOUT_PEERS();
    const QByteArray content = Crypto::randomBytes(3500000);
    QList<std::pair<qint64, qint64>> reports;
    const auto made = container(validSas());
    const std::optional<AzureBlobContainer::Failure> failure =
        made->uploadBlockBlob(QStringLiteral("blocks/large.bin"), writeFile(QStringLiteral("large.bin"), content),
                              QStringLiteral("image/png"), [&reports](qint64 estimated, qint64 sent) {
                                  reports.append({estimated, sent});
                              });

    ASSERT_FALSE(failure) << failure->description.toStdString();
    EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{4, 1}, {4, 2}, {4, 3}, {4, 4}}));
    const HttpResponse blob = azureRequest("GET", link(QStringLiteral("blocks/large.bin")));
    EXPECT_EQ(blob.body, content);
    EXPECT_EQ(blob.headers.value(QStringLiteral("Content-Type")), QStringLiteral("image/png"));
    const HttpResponse blocks =
        azureRequest("GET", link(QStringLiteral("blocks/large.bin")) + QStringLiteral("?comp=blocklist"));
    EXPECT_EQ(blocks.body.count("<Block>"), 4) << blocks.body.toStdString();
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
    EXPECT_FALSE(made->deleteBlob(QStringLiteral("gone.txt")));
    EXPECT_EQ(azureRequest("HEAD", link(QStringLiteral("gone.txt"))).statusCode, 404);
    const std::optional<AzureBlobContainer::Failure> again = made->deleteBlob(QStringLiteral("gone.txt"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->description.contains(QStringLiteral("404"))) << again->description.toStdString();
    // The error body's own words win over the status line.
    EXPECT_TRUE(again->shownText().startsWith(QStringLiteral("The specified blob does not exist.")))
        << again->shownText().toStdString();
}

TEST_F(AzureBlobContainerTest, AFileThatChangesSizeDuringTheUploadIsNotCommitted)
{
    SKIP_WITHOUT_PEERS();
    const QString path = writeFile(QStringLiteral("changing.bin"), QByteArray(3 * AzureBlobContainer::blockSize, 'c'));
    const struct
    {
        const char *name;
        std::function<void(QFile &)> change;
    } cases[] = {
        {"grows", [](QFile &file) { file.open(QIODevice::Append) && file.write("more"); }},
        {"shrinks", [](QFile &file) { file.resize(AzureBlobContainer::blockSize); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("changing.bin"), QByteArray(3 * AzureBlobContainer::blockSize, 'c'));
        const QString blob = QStringLiteral("changing-%1.bin").arg(QString::fromLatin1(c.name));
        const std::optional<AzureBlobContainer::Failure> failure =
            container(validSas())
                ->uploadBlockBlob(blob, path, QStringLiteral("application/octet-stream"),
                                  [&c, path](qint64, qint64 sent) {
                                      if (sent != 1)
                                          return;
                                      QFile file(path);
                                      c.change(file);
                                  });
        EXPECT_TRUE(failure);
        EXPECT_EQ(azureRequest("HEAD", link(blob)).statusCode, 404);
    }
}

TEST_F(AzureBlobContainerTest, AnEmptyFileMakesAnEmptyBlobAndReportsOnce)
{
    SKIP_WITHOUT_PEERS();
    int reports = 0;
    ASSERT_FALSE(container(validSas())
                     ->uploadBlockBlob(QStringLiteral("empty.txt"), writeFile(QStringLiteral("empty.txt"), {}),
                                       QStringLiteral("text/plain"), [&reports](qint64, qint64) { ++reports; }));
    EXPECT_EQ(reports, 1);
    const HttpResponse blob = azureRequest("GET", link(QStringLiteral("empty.txt")));
    EXPECT_EQ(blob.statusCode, 200);
    EXPECT_TRUE(blob.body.isEmpty());
}

}
