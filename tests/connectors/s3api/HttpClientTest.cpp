#include "platform/network/HttpClient.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr qint64 largeFileSize = 100 * 1024 * 1024;

// Resident and peak resident memory of this process, in bytes.
qint64 statusValue(const char *name)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(name), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
}

bool resetPeakMemory()
{
    QFile clearRefs("/proc/self/clear_refs");
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

class HttpClientTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    void TearDown() override { HttpClient::setConnectToForTesting({}); }

    QString writeFile(const QByteArray &content)
    {
        const QString path = m_folder.filePath("small");
        EXPECT_TRUE(TestFiles::write(path, content));
        return path;
    }

    // Sparse, so that the test itself does not fill memory or disk.
    QString largeFile()
    {
        const QString path = m_folder.filePath("large");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(largeFileSize));
        return path;
    }

    QTemporaryDir m_folder;
};

struct ExchangeCase
{
    const char *name;
    QByteArray method;
    QByteArray body;
    bool bodyFromFile;
    FakeHttpServer::Reply reply;
    QString failure;  // the error description when the exchange does not succeed
};

class HttpClientExchange : public HttpClientTest, public testing::WithParamInterface<ExchangeCase>
{
};

TEST_P(HttpClientExchange, SendsRequestAndReadsAnswer)
{
    const ExchangeCase &c = GetParam();
    FakeHttpServer server;
    server.setReply(c.reply);
    HttpRequest request;
    request.method = c.method;
    request.url = QUrl("http://" + server.origin() + "/some/path%20x?q=1");
    request.headers.set("X-Test", "a  b");
    if (c.bodyFromFile)
        request.bodyFile = writeFile(c.body);
    else
        request.body = c.body;

    const HttpResponse response = HttpClient().send(request);

    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpServer::Request received = server.requests().first();
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.target, "/some/path%20x?q=1");
    EXPECT_EQ(received.headers.value("x-test"), "a  b");
    EXPECT_FALSE(received.headers.contains("expect"));
    EXPECT_EQ(received.body, c.body);
    if (c.method != "GET" && c.method != "DELETE") {
        EXPECT_EQ(received.headers.value("content-length"), QByteArray::number(c.body.size()));
    }
    EXPECT_EQ(response.statusCode, c.reply.status);
    EXPECT_EQ(response.body, c.reply.body);
    EXPECT_EQ(response.headers.value("content-length"), QString::number(c.reply.body.size()));
    EXPECT_EQ(response.succeeded(), c.failure.isEmpty());
    if (!c.failure.isEmpty()) {
        EXPECT_EQ(response.error().domain, HttpResponse::httpErrorDomain);
        EXPECT_EQ(response.error().code, c.reply.status);
        EXPECT_EQ(response.error().description, c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpClientExchange,
    testing::Values(ExchangeCase{"get", "GET", {}, false, {200, "OK", "hello"}, {}},
                    ExchangeCase{"put_from_file", "PUT", "file bytes\n", true, {200, "OK", {}}, {}},
                    ExchangeCase{"put_from_memory", "PUT", "memory bytes", false, {201, "Created", "done"}, {}},
                    ExchangeCase{"post_empty_body", "POST", {}, false, {200, "OK", {}}, {}},
                    ExchangeCase{"delete", "DELETE", {}, false, {204, "No Content", {}}, {}},
                    ExchangeCase{"not_found", "GET", {}, false, {404, "Not Found", "<Error/>"},
                                 "Request failed: not found (404)"},
                    ExchangeCase{"redirect_not_followed", "PUT", "x", false,
                                 {301, "Moved Permanently", "<Endpoint/>"}, "Request failed: moved permanently (301)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, TransportFailuresSayWhatWentWrong)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case
    {
        QString url;
        QString bodyFile;
        QString mentions;
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), {}, QStringLiteral("127.0.0.1")},
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), m_folder.filePath("missing.png"), "missing.png"},
    };
    for (const Case &c : cases) {
        HttpRequest request;
        request.method = "PUT";
        request.url = QUrl(c.url);
        request.bodyFile = c.bodyFile;
        const HttpResponse response = HttpClient().send(request);
        EXPECT_FALSE(response.succeeded());
        EXPECT_EQ(response.error().domain, HttpResponse::transportErrorDomain);
        EXPECT_TRUE(response.error().description.contains(c.mentions)) << response.error().description.toStdString();
    }
}

TEST_F(HttpClientTest, StreamsALargeFileWithoutHoldingItInMemory)
{
    FakeHttpServer server(FakeHttpServer::Body::CountOnly);
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl("http://" + server.origin() + "/large");
    request.bodyFile = largeFile();
    qint64 lastSent = 0;
    qint64 reportedTotal = 0;
    ASSERT_TRUE(resetPeakMemory());
    const qint64 residentBefore = statusValue("VmRSS");

    const HttpResponse response = HttpClient().send(request, [&](qint64 sent, qint64 total) {
        EXPECT_GE(sent, lastSent);
        lastSent = sent;
        reportedTotal = total;
    });

    EXPECT_TRUE(response.succeeded()) << response.error().description.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().bodyLength, largeFileSize);
    EXPECT_EQ(lastSent, largeFileSize);
    EXPECT_EQ(reportedTotal, largeFileSize);
    EXPECT_LT(statusValue("VmHWM") - residentBefore, 32 * 1024 * 1024);
}

TEST_F(HttpClientTest, ABodyFileGoesAsLongAsItWasWhenTheRequestBeganAndItsWatcherSeesEveryByte)
{
    const QByteArray content = QByteArray(2 * 1024 * 1024, 'b') + "end";
    const struct
    {
        const char *name;
        // Called with the path once the first piece has been handed over; returns whether the watcher goes on.
        std::function<bool(const QString &path)> meanwhile;
        QString failure;  // empty: the content arrives whole
    } cases[] = {
        {"unchanged", [](const QString &) { return true; }, {}},
        {"grows",
         [](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::Append) && file.write("more") == 4;
         },
         {}},
        {"shrinks", [](const QString &path) { return QFile::resize(path, 1024); },
         QStringLiteral("ended before all of it was sent")},
        {"refused", [](const QString &) { return false; }, QStringLiteral("refused")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        HttpRequest request;
        request.method = "PUT";
        request.url = QUrl("http://" + server.origin() + "/watched");
        request.bodyFile = writeFile(content);
        QByteArray seen;
        request.watchBody = [&](const char *data, qint64 size) {
            const bool first = seen.isEmpty();
            seen.append(data, size);
            return !first || c.meanwhile(request.bodyFile);
        };

        const HttpResponse response = HttpClient().send(request);

        if (c.failure.isEmpty()) {
            EXPECT_TRUE(response.succeeded()) << response.error().description.toStdString();
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_EQ(server.requests().first().body, content);
            EXPECT_EQ(seen, content);
        } else {
            EXPECT_FALSE(response.succeeded());
            EXPECT_TRUE(response.error().description.contains(c.failure)) << response.error().description.toStdString();
        }
    }
}

TEST_F(HttpClientTest, AbortStopsTheTransferAndEveryLaterOne)
{
    const QString body = largeFile();
    for (const bool byFlag : {false, true}) {
        SCOPED_TRACE(byFlag ? "abort flag" : "abort()");
        FakeHttpServer server(FakeHttpServer::Body::NeverRead);
        HttpRequest request;
        request.method = "PUT";
        request.url = QUrl("http://" + server.origin() + "/stalled");
        request.bodyFile = body;
        HttpClient client;
        std::atomic_bool abortFlag = false;
        client.setAbortFlag(&abortFlag);
        std::atomic<qint64> sent = 0;
        std::atomic_bool finished = false;
        HttpResponse response;

        std::thread transfer([&] {
            response = client.send(request, [&](qint64 bytes, qint64) { sent = bytes; });
            finished = true;
        });
        while (sent == 0 && !finished)
            std::this_thread::yield();
        if (byFlag)
            abortFlag = true;
        else
            client.abort();
        transfer.join();

        EXPECT_TRUE(response.aborted);
        EXPECT_LT(sent, largeFileSize);
        EXPECT_EQ(response.error().code, HttpResponse::cancelledCode);
        EXPECT_TRUE(client.send(request).aborted);
    }
}

TEST_F(HttpClientTest, AServerThatStopsAnsweringTimesOut)
{
    FakeHttpServer server(FakeHttpServer::Body::NeverRead);
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl("http://" + server.origin() + "/silent");
    request.body = "x";
    request.timeoutSeconds = 1;

    const HttpResponse response = HttpClient().send(request);

    EXPECT_FALSE(response.succeeded());
    EXPECT_FALSE(response.aborted);
    EXPECT_EQ(response.error().domain, HttpResponse::transportErrorDomain);
    EXPECT_TRUE(response.error().description.contains("too slow")) << response.error().description.toStdString();
}

// The time-out counts only silence: a reply that never ends is stopped by its size or by its deadline.
TEST_F(HttpClientTest, AReplyThatNeverEndsIsStopped)
{
    struct Case
    {
        FakeHttpServer::Reply::Ending ending;
        int deadlineSeconds;
        QString failure;
    };
    const Case cases[] = {
        {FakeHttpServer::Reply::Ending::NeverFlooding, 60, QStringLiteral("The server's reply is larger than 8 MiB")},
        {FakeHttpServer::Reply::Ending::NeverTrickling, 1,
         QStringLiteral("The server's reply did not end within 1 seconds")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        FakeHttpServer server;
        server.setReply({200, "OK", "{\"data\": [", {}, c.ending});
        HttpRequest request;
        request.url = QUrl("http://" + server.origin() + "/updates");
        request.timeoutSeconds = 1;
        request.replyDeadlineSeconds = c.deadlineSeconds;

        const HttpResponse response = HttpClient().send(request);

        EXPECT_FALSE(response.succeeded());
        EXPECT_FALSE(response.aborted);
        EXPECT_EQ(response.error().domain, HttpResponse::transportErrorDomain);
        EXPECT_EQ(response.error().description, c.failure);
        EXPECT_LE(response.body.size(), request.maximumReplySize);
    }
}

TEST_F(HttpClientTest, ConnectToMapsAHostNameToLoopback)
{
    FakeHttpServer server;
    HttpClient::setConnectToForTesting({"mybucket.s3.amazonaws.com:80:127.0.0.1:" + QString::number(server.port())});
    HttpRequest request;
    request.url = QUrl("http://mybucket.s3.amazonaws.com/key.png");

    EXPECT_TRUE(HttpClient().send(request).succeeded());

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("host"), "mybucket.s3.amazonaws.com");
    EXPECT_EQ(server.requests().first().target, "/key.png");
}

}
