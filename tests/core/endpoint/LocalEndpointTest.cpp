/*
 * Drives the local HTTP endpoint end to end over loopback with the clock pinned, sending requests
 * through QNetworkAccessManager or as raw bytes. List and upload requests are signed with this
 * installation's shared key by referenceSignature. The signature covers the body (for uploads
 * only), the file name, the connection key and the time stamp. Helpers sign first and let a case
 * alter one field afterwards. The upload callback records each handed-over file. takeUploads
 * drains those records after queued main-thread work has run. Refusals answer 200 with
 * {"success":false}, and malformed requests answer 400.
 */
#include "core/connections/ConnectionStore.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVLocalEndpoint.h"
#include "core/endpoint/QVSignature.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/core/endpoint/ReferenceSignature.h"
#include "tests/support/Patience.h"
#include "tests/support/RawHttp.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Clock::setNowForTesting returns this value, so signature ages and the Date header do not depend
// on when the tests run.
const QDateTime fixedNow = QDateTime::fromString(QStringLiteral("2026-03-09T14:05:59.250Z"), Qt::ISODateWithMs);
// fixedNow in seconds since 2001-01-01 00:00:00 UTC.
constexpr double fixedNowSeconds = 794757959.25;

// Formats with %f, six decimals: an age of 121 gives 794757838.250000. A negative age yields a
// time stamp ahead of the clock.
QString timestampSecondsAgo(double age)
{
    return QString::asprintf("%f", fixedNowSeconds - age);
}

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    // True only for exactly {"success":false}. A body that is not JSON gives an empty object and
    // counts as neither refused nor accepted.
    bool refused() const { return json().object() == QJsonObject{{"success", false}}; }
};

// What a signed request carries; tests sign it, then change one thing.
struct SignedRequest
{
    QByteArray body;
    QString filename;
    QString connection;
    // Defaults to a time stamp of the pinned now, so an untouched request is fresh.
    QString timestamp = timestampSecondsAgo(0);
    QString signature;
    QString host;
};

struct Upload
{
    QString path;
    QString connectionKey;
    QByteArray content;
    // Whether the callback ran on the application's main thread.
    bool onMainThread = false;
};

QVariantMap connection(const QString &key, const QString &name, const QString &created)
{
    return {{CoreStrings::key, key}, {CoreStrings::name, name}, {CoreStrings::created, QDateTime::fromString(created, Qt::ISODate)}};
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    files.sort();
    return files;
}

// Members are built in declaration order, each on the one before it. uploads is guarded by
// uploadsMutex, so the callback and the test never touch the list at once.
class LocalEndpointTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.plist")};
    SecureDefaults settings{defaults};
    ConnectionStore store{settings};
    QMutex uploadsMutex;
    QList<Upload> uploads;
    QStringList announced;  // on the main thread
    std::unique_ptr<QVLocalEndpoint> endpoint;

    QString sharedKey;

    void SetUp() override
    {
        settings.setSecret(SecureDefaults::defaultSecret());
        // The shared key lives in the standard settings rather than in the fixture's own defaults.
        // The key test removes it from there to show that signatures are checked against it.
        sharedKey = QVSignature::createSharedKey(UserDefaults::standard());
        Clock::setNowForTesting([] { return fixedNow; });
        // Version and build form the status string 4.0 (4123). The port is 0 here, and all
        // requests go to endpoint->port(), read back after start.
        endpoint = std::make_unique<QVLocalEndpoint>(
            store, [this](const QString &path, const QString &key) { recordUpload(path, key); }, "4.0", "4123", 0,
            [this](const QString &key) { announced << key; });
        ASSERT_TRUE(endpoint->start());
    }

    void TearDown() override
    {
        // Pending handovers are drained before the endpoint goes, and the clock is released only
        // once the endpoint is gone.
        takeUploads();
        endpoint.reset();
        Clock::setNowForTesting({});
    }

    void recordUpload(const QString &path, const QString &key)
    {
        QFile file(path);
        // If the file cannot be opened, readAll returns nothing and the upload is recorded with
        // empty content.
        file.open(QIODevice::ReadOnly);
        QMutexLocker locker(&uploadsMutex);
        uploads.append({path, key, file.readAll(), QThread::currentThread() == QCoreApplication::instance()->thread()});
    }

    void saveConnections(const QList<QVariantMap> &records, const QString &activeKey)
    {
        QVariantMap map;
        for (const QVariantMap &record : records)
            map.insert(record.value(CoreStrings::key).toString(), record);
        store.saveConnections(map);
        store.setActiveConnection(activeKey);
    }

    HttpReply send(const QByteArray &method, const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                   const QByteArray &body = {}, const QString &address = QStringLiteral("127.0.0.1"))
    {
        QNetworkAccessManager manager;
        // Without this, a system proxy could take the loopback request.
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("http://%1:%2%3").arg(address).arg(endpoint->port()).arg(path)));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local event loop waits for the reply, and it also runs any main-thread work the
        // endpoint queues meanwhile.
        loop.exec();
        HttpReply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        delete reply;
        return result;
    }

    // Signs the request as it is, lets change alter it, and sends it.
    HttpReply sendSigned(const QByteArray &method, const QString &path, SignedRequest request,
                         const std::function<void(SignedRequest &)> &change = {}, QString key = {})
    {
        if (key.isNull())
            key = sharedKey;
        // Only the upload route signs its body. For the list, the body is signed as empty, so a
        // body sent there plays no part in the check.
        const QByteArray signedBody = path == EndpointStrings::uploadPath ? request.body : QByteArray();
        request.signature = referenceSignature(signedBody, request.filename, request.connection, request.timestamp, key);
        // An empty signature means signing failed. The default reply, with status 0, then fails
        // every check made on it.
        if (request.signature.isEmpty())
            return {};
        // Applied after signing, so whatever it alters no longer matches the signature.
        if (change)
            change(request);
        QList<QPair<QByteArray, QByteArray>> headers = {
            {"X-Ferrywing-Filename", request.filename.toUtf8()},
            {"X-Ferrywing-Connection", request.connection.toUtf8()},
            {"X-Ferrywing-Timestamp", request.timestamp.toUtf8()},
            {"X-Ferrywing-Signature", request.signature.toUtf8()},
        };
        // Set only when a case names a host; otherwise the network manager's own Host header goes
        // out.
        if (!request.host.isEmpty())
            headers.append({"Host", request.host.toUtf8()});
        return send(method, path, headers, request.body);
    }

    // The bytes of a signed upload as a client sends them.
    QByteArray rawUpload(const QString &filename, const QByteArray &body, qint64 contentLength = -1)
    {
        const QString timestamp = timestampSecondsAgo(0);
        const QString signature = referenceSignature(body, filename, {}, timestamp, sharedKey);
        return "POST /upload HTTP/1.1\r\nHost: localhost\r\nX-Ferrywing-Filename: " + filename.toUtf8()
            + "\r\nX-Ferrywing-Connection: \r\nX-Ferrywing-Timestamp: " + timestamp.toUtf8()
            + "\r\nX-Ferrywing-Signature: " + signature.toUtf8() + "\r\nContent-Length: "
            + QByteArray::number(contentLength < 0 ? body.size() : contentLength) + "\r\n\r\n" + body;
    }

    // A body sent while it was made: chunked in two pieces, its signature (over the time stamp of its end, when the
    // trailer has one) after it.
    QByteArray rawChunkedUpload(const QString &filename, const QByteArray &body, const QByteArray &trailer)
    {
        const qsizetype half = body.size() / 2;
        return "POST /upload HTTP/1.1\r\nHost: localhost\r\nX-Ferrywing-Filename: " + filename.toUtf8()
               + "\r\nX-Ferrywing-Connection: KEY-A\r\nX-Ferrywing-Timestamp: " + timestampSecondsAgo(30).toUtf8()
               + "\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(half, 16) + "\r\n" + body.left(half)
               + "\r\n" + QByteArray::number(body.size() - half, 16) + "\r\n" + body.mid(half) + "\r\n0\r\n" + trailer
               + "\r\n";
    }

    QByteArray signatureTrailer(const QByteArray &signedBody, const QString &filename, const QString &timestamp,
                                bool withTimestamp)
    {
        // Signs for KEY-A, matching the chunked request's connection header. Without withTimestamp
        // the trailer carries only the signature, so the check has only the header's time stamp to
        // go by.
        const QString signature = referenceSignature(signedBody, filename, "KEY-A", timestamp, sharedKey);
        return "X-Ferrywing-Signature: " + signature.toUtf8() + "\r\n"
               + (withTimestamp ? "X-Ferrywing-Timestamp: " + timestamp.toUtf8() + "\r\n" : QByteArray());
    }

    // Uploads are handed over on the main thread once their reply is out.
    QList<Upload> takeUploads()
    {
        // Handovers are queued to the main thread, so processing events first lets the ones
        // already due run before the list is taken.
        QCoreApplication::processEvents();
        QMutexLocker locker(&uploadsMutex);
        return std::exchange(uploads, {});
    }
};

TEST_F(LocalEndpointTest, StatusAnswersTheVersionUnsignedOnBothLoopbackAddresses)
{
    // Both the IPv4 and the IPv6 loopback address, without any signature.
    for (const QString address : {"127.0.0.1", "[::1]"}) {
        SCOPED_TRACE(address.toStdString());
        const HttpReply reply = send("GET", "/status", {}, {}, address);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json().object(), (QJsonObject{{"version", "4.0 (4123)"}}));
        EXPECT_EQ(reply.headers.value("content-type"), "application/json");
        EXPECT_EQ(reply.headers.value("server"), "Ferrywing4-Interface");
        EXPECT_EQ(reply.headers.value("connection").toLower(), "close");
        // The Date header comes from the pinned clock, with the fraction of a second dropped.
        EXPECT_EQ(reply.headers.value("date"), "Mon, 09 Mar 2026 14:05:59 GMT");
    }
}

TEST_F(LocalEndpointTest, ConnectionsAreListedOnlyForAcceptedRequests)
{
    saveConnections({connection("KEY-A", "Alpha", "2026-01-01T10:00:00")}, "KEY-A");
    const QString otherKey = QStringLiteral("another-shared-key-0123");
    struct Case
    {
        const char *what;
        double age;  // seconds between signing and now; negative when signed ahead of the clock
        std::function<void(SignedRequest &)> change;
        QString key;
        bool accepted;
    };
    // Ages of 119 s and 121 s bracket the freshness window, while a time stamp an hour ahead still
    // passes. The lower-case case shows that signatures are compared case-sensitively. A refusal
    // still answers 200; only its JSON differs.
    const QList<Case> cases = {
        {"signed now", 0, {}, {}, true},
        {"signed 119 s ago", 119, {}, {}, true},
        {"signed 121 s ago", 121, {}, {}, false},
        {"time stamp an hour ahead", -3600, {}, {}, true},
        {"a body is checked as if there were none", 0, [](SignedRequest &r) { r.body = "ignored"; }, {}, true},
        {"file-name header changed", 0, [](SignedRequest &r) { r.filename = "x"; }, {}, false},
        {"connection header changed", 0, [](SignedRequest &r) { r.connection = "KEY-A"; }, {}, false},
        {"time stamp changed", 0, [](SignedRequest &r) { r.timestamp = timestampSecondsAgo(1); }, {}, false},
        {"signed with another key", 0, {}, otherKey, false},
        {"no signature", 0, [](SignedRequest &r) { r.signature.clear(); }, {}, false},
        {"signature in lower case", 0, [](SignedRequest &r) { r.signature = r.signature.toLower(); }, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SignedRequest request;
        // Each case stamps its request at its own age before signing.
        request.timestamp = timestampSecondsAgo(c.age);
        const HttpReply reply = sendSigned("GET", "/connections", request, c.change, c.key);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.headers.value("content-type"), "application/json");
        EXPECT_EQ(reply.json().isArray(), c.accepted) << reply.body.constData();
        EXPECT_EQ(reply.refused(), !c.accepted) << reply.body.constData();
    }
}

TEST_F(LocalEndpointTest, OnlyTheLoopbackNamesAreAcceptedAsHost)
{
    enum class Outcome { Accepted, Refused, BadRequest };
    struct Case
    {
        QString host;
        Outcome outcome;
    };
    // Loopback names match regardless of case, with or without a port, but nothing else may come
    // before or after them. A trailing dot, an empty port or an extra label is refused with 200. A
    // port no socket can have, or an unbracketed IPv6 address, makes the request a 400; ports
    // above 65535, non-numeric or repeated ports count as such.
    const QList<Case> cases = {
        {"localhost", Outcome::Accepted},
        {"localhost:34344", Outcome::Accepted},
        {"LocalHost:34344", Outcome::Accepted},
        {"127.0.0.1", Outcome::Accepted},
        {"127.0.0.1:34344", Outcome::Accepted},
        {"[::1]", Outcome::Accepted},
        {"[::1]:34344", Outcome::Accepted},
        // A page from another site whose name was rebound to 127.0.0.1 still sends its own name.
        {"ferrywing.example:34344", Outcome::Refused},
        {"localhost:", Outcome::Refused},
        {"localhost.", Outcome::Refused},
        {"127.0.0.1.ferrywing.example", Outcome::Refused},
        // No port a socket can have.
        {"[::1]ferrywing.example", Outcome::BadRequest},
        {"[::1].ferrywing.example:34344", Outcome::BadRequest},
        {"localhost:ferrywing.example", Outcome::BadRequest},
        {"localhost:34344:80", Outcome::BadRequest},
        {"::1", Outcome::BadRequest},
        {"127.0.0.1:99999", Outcome::BadRequest},
        {"localhost:134344", Outcome::BadRequest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        SignedRequest request;
        request.host = c.host;
        const HttpReply reply = sendSigned("GET", "/connections", request);
        // Only BadRequest changes the status; a refused host still gets 200 and the refusal body.
        EXPECT_EQ(reply.status, c.outcome == Outcome::BadRequest ? 400 : 200) << reply.body.constData();
        EXPECT_EQ(reply.json().isArray(), c.outcome == Outcome::Accepted) << reply.body.constData();
        EXPECT_EQ(reply.refused(), c.outcome == Outcome::Refused) << reply.body.constData();
    }
}

// Which of two Host fields a client or proxy on the way went by is anybody's guess.
TEST_F(LocalEndpointTest, TwoHostFieldsAreABadRequest)
{
    struct Case
    {
        QByteArray hostFields;
        QByteArray status;
    };
    // Even two identical Host fields give 400.
    const Case cases[] = {
        {"Host: 127.0.0.1\r\n", "200"},
        {"Host: evil.test\r\nHost: 127.0.0.1\r\n", "400"},
        {"Host: 127.0.0.1\r\nHost: 127.0.0.1\r\n", "400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hostFields.constData());
        // Raw bytes are sent here, since the network manager would not send two Host fields.
        const RawHttp::Reply reply =
            RawHttp::exchange(endpoint->port(), "GET /status HTTP/1.1\r\n" + c.hostFields + "\r\n", patienceMs);
        EXPECT_TRUE(reply.data.startsWith("HTTP/1.1 " + c.status)) << reply.data.constData();
    }
}

TEST_F(LocalEndpointTest, AnUnreadableOrEndlessTimeStampIsRefused)
{
    // An empty, wordy, comma-decimal, NaN, infinite or overflowing time stamp is refused, even
    // though each request is properly signed.
    for (const QString timestamp : {"", "soon", "794757959,250000", "nan", "inf", "+inf", "infinity", "1e999"}) {
        SCOPED_TRACE(timestamp.toStdString());
        SignedRequest request;
        request.timestamp = timestamp;
        EXPECT_TRUE(sendSigned("GET", "/connections", request).refused());
    }
}

TEST_F(LocalEndpointTest, OnlyTheKeyOfThisInstallationIsAccepted)
{
    UserDefaults &standard = UserDefaults::standard();
    // The key every copy of the program once carried.
    const QString publicKey = QStringLiteral("qv4-Sh4re.Fw!x9Lp2#Tz7k");
    // The installation's key passes before the test changes anything.
    EXPECT_TRUE(sendSigned("GET", "/connections", {}).json().isArray());
    EXPECT_TRUE(sendSigned("GET", "/connections", {}, {}, publicKey).refused());
    // With the stored key removed, no key passes, not the empty string and not the key that passed
    // above. The key is thus looked up when a request is checked, not kept from start.
    standard.remove(CoreSettings::localEndpointSharedKey.key);
    for (const QString &key : {publicKey, QString(""), sharedKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(sendSigned("GET", "/connections", {}, {}, key).refused());
    }
}

// Creation writes 23 letters and digits into the given settings file and returns the same key on
// later calls, while another file gets a key of its own. A fresh UserDefaults on the same path
// finds the key, so it is on disk, and the file has mode 0600.
TEST(SharedKey, IsMadeOnceForEachUserAndKeptInTheSettingsFile)
{
    QTemporaryDir folder;
    UserDefaults first(folder.filePath("first.plist"));
    UserDefaults second(folder.filePath("second.plist"));
    const QString key = QVSignature::createSharedKey(first);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{23}$").match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(QVSignature::createSharedKey(first), key);
    EXPECT_NE(QVSignature::createSharedKey(second), key);
    // What the share helper reads: the file as it is on disk.
    EXPECT_EQ(QVSignature::sharedKey(UserDefaults(first.filePath())), key);
    EXPECT_EQ(TestFiles::mode(first.filePath()), 0600u);
}

TEST_F(LocalEndpointTest, ConnectionListIsInCreationOrderWithTheActiveOneMarked)
{
    struct Entry
    {
        QString name;
        QString key;
        bool active;
    };
    struct Case
    {
        const char *what;
        QList<QVariantMap> records;
        QString activeKey;
        QList<Entry> expected;
    };
    // Records are saved out of date order, to show the list is sorted by creation. A lone record
    // is marked active even when no key was chosen, but among several, none is.
    const QList<Case> cases = {
        {"no connections", {}, "", {}},
        {"a single connection is active even when none was chosen",
         {connection("KEY-A", "Alpha", "2026-01-01T10:00:00")}, "", {{"Alpha", "KEY-A", true}}},
        {"oldest first, the chosen one active",
         {connection("KEY-C", "Gamma", "2026-01-03T10:00:00"), connection("KEY-A", "Alpha", "2026-01-01T10:00:00"),
          connection("KEY-B", "Beta", "2026-01-02T10:00:00")},
         "KEY-B",
         {{"Alpha", "KEY-A", false}, {"Beta", "KEY-B", true}, {"Gamma", "KEY-C", false}}},
        {"several and none chosen",
         {connection("KEY-A", "Alpha", "2026-01-01T10:00:00"), connection("KEY-B", "Beta", "2026-01-02T10:00:00")},
         "",
         {{"Alpha", "KEY-A", false}, {"Beta", "KEY-B", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        saveConnections(c.records, c.activeKey);
        QJsonArray expected;
        for (const Entry &e : c.expected)
            expected.append(QJsonObject{{"name", e.name}, {"key", e.key}, {"active", e.active}});
        // Whole JSON arrays are compared, so order and every field of each entry count.
        EXPECT_EQ(sendSigned("GET", "/connections", {}).json().array(), expected);
    }
}

TEST_F(LocalEndpointTest, UploadWritesTheBodyIntoThePrivateTemporaryFolderAndStartsTheEngine)
{
    // The folder the endpoint writes uploads into.
    const QString temporary = FileLocations::temporaryDirectory();
    ASSERT_FALSE(temporary.isEmpty());
    struct Case
    {
        const char *what;
        QString filename;
        QString connection;
        QByteArray body;
        std::function<void(SignedRequest &)> change;
        QString expectedName;  // empty when refused
    };
    // Only the last component of the file name is kept, so a full path or a name climbing with ..
    // lands under its base name. Refused are: an empty body, an empty or .. base name, a trailing
    // separator, and any change made after signing to the body, the connection or the age.
    const QList<Case> cases = {
        {"a file for a chosen connection", "report.pdf", "KEY-A", "%PDF-1.4 report", {}, "report.pdf"},
        {"no connection: the active one", "notes.txt", "", "notes", {}, "notes.txt"},
        {"full path inside the helper's temporary folder",
         "/tmp/net.quorvo.Ferrywing4.FerrywingShare/T/Shared-Image-2026-03-09-14-05-59.png", "KEY-A", "\x89PNG",
         {}, "Shared-Image-2026-03-09-14-05-59.png"},
        {"a name climbing out of the folder", "../../../escape.txt", "KEY-A", "escape", {}, "escape.txt"},
        {"empty body", "report.pdf", "KEY-A", "", {}, ""},
        {"empty name", "", "KEY-A", "content", {}, ""},
        {"name '..'", "a/..", "KEY-A", "content", {}, ""},
        {"name ending in a separator", "folder/", "KEY-A", "content", {}, ""},
        {"one body byte changed", "report.pdf", "KEY-A", "%PDF-1.4 report",
         [](SignedRequest &r) { r.body[0] = '#'; }, ""},
        {"connection header changed", "report.pdf", "KEY-A", "%PDF-1.4 report",
         [](SignedRequest &r) { r.connection = "KEY-B"; }, ""},
        {"signed 121 s ago", "report.pdf", "KEY-A", "%PDF-1.4 report",
         [](SignedRequest &r) { r.timestamp = timestampSecondsAgo(121); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Listed per case, so a refused upload must leave the folder exactly as it was.
        const QStringList before = folderEntries(temporary);
        SignedRequest request;
        request.filename = c.filename;
        request.connection = c.connection;
        request.body = c.body;
        const HttpReply reply = sendSigned("POST", "/upload", request, c.change);
        const QList<Upload> started = takeUploads();
        EXPECT_EQ(reply.status, 200);
        if (c.expectedName.isEmpty()) {
            EXPECT_TRUE(reply.refused()) << reply.body.constData();
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(folderEntries(temporary), before);
            continue;
        }
        EXPECT_EQ(reply.json().object(), (QJsonObject{{"success", true}}));
        ASSERT_EQ(started.size(), 1);
        const Upload &upload = started.first();
        EXPECT_TRUE(upload.path.startsWith(temporary)) << upload.path.toStdString();
        // Canonical and absolute paths agree, so no symbolic link lies on the way to the file.
        EXPECT_EQ(QFileInfo(upload.path).canonicalFilePath(), QFileInfo(upload.path).absoluteFilePath());
        EXPECT_EQ(QFileInfo(upload.path).fileName(), c.expectedName);
        EXPECT_EQ(upload.content, c.body);
        // The connection key reaches the callback as sent, empty when the request named none.
        EXPECT_EQ(upload.connectionKey, c.connection);
        // The handover happens on the main thread.
        EXPECT_TRUE(upload.onMainThread);
    }
    EXPECT_FALSE(QFileInfo::exists(temporary + "../../../escape.txt"));
}

// A body far larger than any piece the server reads at once. Accepted, it reaches the engine as one file of its
// own, the only one left in the temporary folder; the engine removes it after the upload and nothing else stays.
// Refused by its signature, it leaves nothing behind.
TEST_F(LocalEndpointTest, ALargeSignedBodyArrivesIntactAndLeavesNoFileBehind)
{
    const QString temporary = FileLocations::temporaryDirectory();
    // The body is 300 MiB, and every 4096-byte block begins with its own offset. A block lost,
    // repeated or moved therefore changes the digest.
    QByteArray body(qint64(300) << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < body.size(); i += 4096)
        std::memcpy(body.data() + i, &i, sizeof i);
    const QByteArray expected = Crypto::digest(Crypto::Algorithm::Sha256, body);
    struct Case
    {
        const char *what;
        std::function<void(SignedRequest &)> change;
        bool accepted;
    };
    const QList<Case> cases = {
        {"signed", {}, true},
        {"a wrong signature", [](SignedRequest &r) { r.signature[0] = r.signature[0] == 'a' ? 'b' : 'a'; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = filesUnder(temporary);
        std::optional<QByteArray> received;
        QStringList filesWhileHandedOver;
        // A fresh endpoint for each case replaces the fixture's. Its callback hashes the file,
        // lists the folder while the file is still there, then deletes the file.
        endpoint = std::make_unique<QVLocalEndpoint>(
            store,
            [&](const QString &path, const QString &) {
                received = Crypto::fileDigest(Crypto::Algorithm::Sha256, path);
                filesWhileHandedOver = filesUnder(temporary);
                // As the engine does once the upload has ended.
                QFile::remove(path);
            },
            "4.0", "4123", 0);
        ASSERT_TRUE(endpoint->start());
        SignedRequest request;
        request.filename = "large.bin";
        request.body = body;
        // The wrong-signature case flips the signature's first character between a and b, so it
        // differs whatever that character was.
        const HttpReply reply = sendSigned("POST", "/upload", request, c.change);
        QCoreApplication::processEvents();

        EXPECT_EQ(reply.refused(), !c.accepted) << reply.body.constData();
        EXPECT_EQ(received, c.accepted ? std::optional(expected) : std::nullopt);
        if (c.accepted) {
            // During the handover, exactly one file more than before exists: the upload itself.
            EXPECT_EQ(filesWhileHandedOver.size(), before.size() + 1) << filesWhileHandedOver.join(' ').toStdString();
        }
        // After the callback deleted its file, or after a refusal, the folder holds just what it
        // held before.
        EXPECT_EQ(filesUnder(temporary), before);
    }
}

TEST_F(LocalEndpointTest, TwoUploadsWithTheSameNameKeepTheirOwnBodies)
{
    // Two signed uploads, both named same.txt.
    for (const QByteArray body : {"first", "second"}) {
        SignedRequest request;
        request.filename = "same.txt";
        request.body = body;
        sendSigned("POST", "/upload", request);
    }
    const QList<Upload> started = takeUploads();
    ASSERT_EQ(started.size(), 2);
    // Each upload gets its own path, and the first file still holds its own body afterwards.
    EXPECT_NE(started[0].path, started[1].path);
    QFile first(started[0].path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "first");
}

TEST_F(LocalEndpointTest, OtherPathsAndMethodsGetNoAnswerOfTheRoutes)
{
    // Each pair names either an unknown path or a known path with the wrong method.
    const QList<QPair<QByteArray, QString>> requests = {{"GET", "/"}, {"GET", "/upload"}, {"POST", "/status"}, {"PUT", "/connections"}};
    for (const auto &[method, path] : requests) {
        SCOPED_TRACE((method + " " + path).toStdString());
        const HttpReply reply = send(method, path);
        // Any error status will do, and nothing may be handed over.
        EXPECT_GE(reply.status, 400);
        EXPECT_TRUE(takeUploads().isEmpty());
    }
}

TEST_F(LocalEndpointTest, ATakenPortIsTriedAgainUntilItIsFree)
{
    QTcpServer holder;
    // Holding the port on IPv4 loopback keeps the second endpoint from binding it.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    QVLocalEndpoint second(store, [](const QString &, const QString &) {}, "4.0", "4123", holder.serverPort());
    // start reports failure, and nothing answers on the port while it is taken.
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(RawHttp::exchange(second.port(), "GET /status HTTP/1.1\r\nHost: localhost\r\n\r\n", 500)
                     .data.contains("version"));
    holder.close();
    // Once the port is freed, the endpoint answers on it within patienceMs, so it keeps trying
    // after a failed start.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return RawHttp::exchange(second.port(), "GET /status HTTP/1.1\r\nHost: localhost\r\n\r\n", 500)
                .data.contains("4.0 (4123)");
        },
        patienceMs));
}

TEST_F(LocalEndpointTest, ARequestIsJudgedByItsHeadersBeforeItsBodyIsRead)
{
    const QString temporary = FileLocations::temporaryDirectory();
    const QStringList before = folderEntries(temporary);
    // One gibibyte, in a body that is never sent. A server that read the body before judging would
    // still be waiting when patienceMs ran out.
    const QByteArray gigabyte = QByteArray::number(qint64(1) << 30);
    struct Case
    {
        const char *what;
        QByteArray request;  // headers only: the body the headers announce never comes
    };
    // Each of these fails on its headers alone: unsigned, stale at 121 s, an announced 64 GiB, an
    // empty file name, and a Content-Length on the list route. The stale case swaps the time stamp
    // in the finished bytes, so the stamp is also not the one signed.
    const QList<Case> cases = {
        {"unsigned", "POST /upload HTTP/1.1\r\nHost: localhost\r\nX-Ferrywing-Filename: a.bin\r\nContent-Length: "
                         + gigabyte + "\r\n\r\n"},
        {"signed long ago", rawUpload("a.bin", "x", qint64(1) << 30).replace(timestampSecondsAgo(0).toUtf8(),
                                                                            timestampSecondsAgo(121).toUtf8())},
        {"larger than any file the share helper sends", rawUpload("a.bin", "x", qint64(64) << 30)},
        {"no file name", rawUpload("", "x", qint64(1) << 30)},
        {"list with a body", "GET /connections HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + gigabyte + "\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RawHttp::Reply reply = RawHttp::exchange(endpoint->port(), c.request, patienceMs);
        EXPECT_TRUE(reply.data.startsWith("HTTP/1.1 200")) << reply.data.constData();
        EXPECT_EQ(QJsonDocument::fromJson(reply.body()).object(), (QJsonObject{{"success", false}}));
        // The server answers and closes without waiting for the announced body.
        EXPECT_TRUE(reply.closedByServer);
    }
    EXPECT_TRUE(takeUploads().isEmpty());
    // Nothing is handed over, and nothing is left in the temporary folder.
    EXPECT_EQ(folderEntries(temporary), before);
}

TEST_F(LocalEndpointTest, EveryReplyClosesItsConnection)
{
    // A status request, an unknown path and an upload must each end with Connection: close and a
    // close from the server's side.
    for (const QByteArray &request : {QByteArray("GET /status HTTP/1.1\r\nHost: localhost\r\n\r\n"),
                                     QByteArray("GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n"), rawUpload("c.txt", "c")}) {
        SCOPED_TRACE(request.constData());
        const RawHttp::Reply reply = RawHttp::exchange(endpoint->port(), request, patienceMs);
        EXPECT_TRUE(reply.data.toLower().contains("\r\nconnection: close\r\n")) << reply.data.constData();
        EXPECT_TRUE(reply.closedByServer);
    }
}

// The share helper zips while it sends, so only the body's end tells its signature: a chunked body without one in its
// header fields is judged by its trailer, with the time stamp of its end when the trailer has one. Under its own name
// only once that holds; refused, it leaves nothing behind and starts nothing. The engine hears of it at its start.
TEST_F(LocalEndpointTest, AChunkedBodyIsJudgedByTheSignatureInItsTrailer)
{
    const QString temporary = FileLocations::temporaryDirectory();
    // 200003 bytes, which rawChunkedUpload splits into two chunks.
    const QByteArray body = QByteArray(200000, 'z') + "end";
    const QString sentAt = timestampSecondsAgo(30);
    struct Case
    {
        const char *what;
        QByteArray trailer;
        bool accepted;
    };
    // Accepted are a trailer signed with the end's time stamp, and one signed with the start's
    // when it carries none. Refused are a signature over another body, a missing trailer, an end
    // signed 121 s ago, and a trailer whose time stamp is not the one its signature covers.
    const QList<Case> cases = {
        {"signed with the time stamp of its end", signatureTrailer(body, "stream.zip", timestampSecondsAgo(0), true),
         true},
        {"signed with the time stamp of its start", signatureTrailer(body, "stream.zip", sentAt, false), true},
        {"a wrong signature", signatureTrailer(body + "!", "stream.zip", timestampSecondsAgo(0), true), false},
        {"no trailer", {}, false},
        {"its end signed 121 s ago", signatureTrailer(body, "stream.zip", timestampSecondsAgo(121), true), false},
        {"the end's time stamp not the one signed",
         signatureTrailer(body, "stream.zip", timestampSecondsAgo(0), false)
             + "X-Ferrywing-Timestamp: " + timestampSecondsAgo(1).toUtf8() + "\r\n",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = folderEntries(temporary);
        const RawHttp::Reply reply =
            RawHttp::exchange(endpoint->port(), rawChunkedUpload("stream.zip", body, c.trailer), patienceMs);
        const QList<Upload> started = takeUploads();
        // The connection is announced once, as the body starts, whether or not the upload is
        // accepted later.
        EXPECT_EQ(std::exchange(announced, {}), QStringList{"KEY-A"});
        if (!c.accepted) {
            EXPECT_EQ(reply.body(), R"({"success":false})");
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(folderEntries(temporary), before);
            continue;
        }
        EXPECT_EQ(reply.body(), R"({"success":true})");
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(QFileInfo(started.first().path).fileName(), "stream.zip");
        EXPECT_EQ(started.first().content, body);
        // The accepted file sits alone in a folder of its own, under the name it was sent with.
        EXPECT_EQ(QDir(QFileInfo(started.first().path).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"stream.zip"});
    }
}

// Until its signature holds, what has arrived of a body lies under another name than the one asked for.
TEST_F(LocalEndpointTest, AnArrivingBodyIsNotUnderItsNameBeforeItIsJudged)
{
    const QString temporary = FileLocations::temporaryDirectory();
    // 600000 bytes with an empty trailer, so the upload is bound to be refused at its end.
    const QByteArray request = rawChunkedUpload("report.pdf", QByteArray(600000, 'p'), {});
    const QStringList before = filesUnder(temporary);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, endpoint->port());
    ASSERT_TRUE(socket.waitForConnected(patienceMs));
    // Everything but the last 100 bytes, so the body has begun arriving but cannot be judged yet.
    socket.write(request.left(request.size() - 100));
    ASSERT_TRUE(socket.waitForBytesWritten(patienceMs));
    const auto arriving = [&] {
        QStringList files = filesUnder(temporary);
        // Only files that were not there before count as the arriving body.
        files.removeIf([&](const QString &path) { return before.contains(path); });
        return files;
    };
    // Waits until part of the body is on disk, then checks that none of the new files carries the
    // requested name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !arriving().isEmpty(); }, patienceMs));
    for (const QString &path : arriving())
        EXPECT_NE(QFileInfo(path).fileName(), "report.pdf") << path.toStdString();
    // Without a signature in its trailer it is refused at its end.
    socket.write(request.right(100));
    ASSERT_TRUE(socket.waitForBytesWritten(patienceMs));
    // The rest of the request ends the body, and the server replies and closes.
    EXPECT_TRUE(socket.waitForDisconnected(patienceMs));
    EXPECT_TRUE(socket.readAll().endsWith(R"({"success":false})"));
}

TEST_F(LocalEndpointTest, ABodyCutOffLeavesNothingBehind)
{
    const QString temporary = FileLocations::temporaryDirectory();
    const QStringList before = folderEntries(temporary);
    // Announces 1000 bytes but sends only 14. After 500 ms the exchange gives up and closes from
    // the client side.
    const RawHttp::Reply reply = RawHttp::exchange(endpoint->port(), rawUpload("cut.bin", "only the start", 1000), 500);
    // The server is still waiting for the body, so it has not closed.
    EXPECT_FALSE(reply.closedByServer);
    // The client has gone; the server notices, and the partial file goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderEntries(temporary) == before; }, patienceMs))
        << folderEntries(temporary).join(' ').toStdString();
    // No partial body is handed over.
    EXPECT_TRUE(takeUploads().isEmpty());
}

// The engine asks the user modal questions on the main thread (no connection, no network); the share helper's
// requests are answered meanwhile, and their uploads follow once the main thread is free again.
TEST_F(LocalEndpointTest, UploadsAreAnsweredWhileTheEngineWaitsForTheUser)
{
    QSemaphore userAnswered;
    // Set by the first handover only. That handover blocks on userAnswered for up to patienceMs,
    // as a modal question would; later handovers go straight through.
    std::atomic<bool> asking = false;
    endpoint = std::make_unique<QVLocalEndpoint>(
        store,
        [this, &userAnswered, &asking](const QString &path, const QString &key) {
            if (!asking.exchange(true))
                userAnswered.tryAcquire(1, patienceMs);
            recordUpload(path, key);
        },
        "4.0", "4123", 0);
    ASSERT_TRUE(endpoint->start());
    const QList<QByteArray> requests = {rawUpload("one.txt", "1"), rawUpload("two.txt", "2"), rawUpload("three.txt", "3")};
    QList<QByteArray> replies;
    std::atomic<bool> sent = false;
    // Sends three uploads one after another from a separate thread. Each reply must come back
    // while the main thread sits in the first handover, and only then is the semaphore released.
    std::thread client([&, port = endpoint->port()] {
        for (const QByteArray &request : requests)
            replies << RawHttp::exchange(port, request, patienceMs).body();
        userAnswered.release();
        sent = true;
    });
    // Waiting here keeps the main thread's event loop running, and that loop is where the first
    // handover blocks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.load(); }, patienceMs));
    client.join();
    // All three uploads were accepted while the handover was still blocked.
    for (const QByteArray &reply : replies)
        EXPECT_EQ(QJsonDocument::fromJson(reply).object(), (QJsonObject{{"success", true}})) << reply.constData();
    // Once the semaphore is released, the other two handovers follow, and all three are recorded.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QMutexLocker locker(&uploadsMutex);
            return uploads.size() == requests.size();
        },
        patienceMs));
}

}
