// Every connector passes the same cases against its own peer: uploads with and without a landing page, the
// connection test, the delete, bad credentials, an offline delete, an abort mid-transfer and a server error.
#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/ConnectorRules.h"
#include "connectors/azure/QVAzureTransport.h"
#include "connectors/b2/QVB2Transport.h"
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/googledrive/QVGoogleDriveTransport.h"
#include "connectors/rackspace/QVRackspaceTransport.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/s3/S3Fields.h"
#include "connectors/ssh/SshFields.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/base/NotificationCenter.h"
#include "platform/desktop/Pasteboard.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/connectors/FakeB2Server.h"
#include "tests/connectors/SwiftPeer.h"
#include "tests/connectors/fwcloud/CloudFixture.h"
#include "tests/connectors/s3/S3TransportFixture.h"
#include "tests/connectors/ssh/SshPeer.h"
#include "tests/support/upload/LandingPagesOn.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/engine/TransportUploadDeleter.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadEvents.h"
#include "upload/engine/UploadJob.h"
#include "upload/UploadStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

namespace {

// SSH keeps no rules of its own; its uploads go under a temporary name, so an abort leaves nothing under the file's.
const ConnectorRules sshRules{.serviceName = QStringLiteral("SSH")};

// What one connector's peer takes and gives; the rest of every case is the same for all connectors.
struct ConnectorCase
{
    // Printed by PrintTo and used as the suffix of each instantiated test's name, so it must be
    // unique and hold only characters that gtest accepts in a test name.
    const char *name;
    // Matched against the registry's descriptors and against the upload record's type; the
    // coverage test at the end requires one case for each registered type.
    QString type;
    // Called anew each time it is needed, by SetUp, key() and some failure hooks, so each use
    // starts from the fixture's current connection map.
    std::function<QVariantMap()> connection;
    // Called in SetUp when the connection is saved; for Google Drive it performs a sign-in, and
    // for the cloud case it returns an empty string.
    std::function<QString()> goodSecret;
    // Saved in place of goodSecret by the bad-credentials test, but only when refuseCredentials is
    // empty.
    QString badSecret;
    // The bytes a link serves; null when it serves none.
    std::function<QByteArray(const QString &link)> fetch;
    // The prefix that the single alert's message must start with after a server error, and also
    // after refused credentials when badCredentialsTitle is empty.
    QString uploadFailureTitle;
    // The exact informative text expected when credentials are refused; when empty, that check is
    // skipped, as it is for the Azure, Rackspace and SCP cases.
    QString badCredentialsText;
    // The exact informative text of the first alert when a delete is tried offline.
    QString noNetworkText;
    // Makes the next upload fail at the service with its own message, and returns that message.
    std::function<QString()> injectServerError;
    // Null where the peer keeps what arrived of an aborted transfer (s3rver) or a transfer leaves its name behind.
    const ConnectorRules *rules;
    // Whether the peer holds a file of that name after the case.
    std::function<bool(const QString &name)> stores;
    // How a landing page's "__PATH__" to its file begins.
    QString pagePathStart = QStringLiteral("<html>/");
    // The alert's title when the credentials are refused; empty: uploadFailureTitle.
    QString badCredentialsTitle = {};
    // How the file of a connection test begins: the test page, or the test image.
    QByteArray testFileStart = "<!DOCTYPE html>";
    // Makes the service refuse the credentials; empty: the connection is saved with badSecret.
    std::function<void()> refuseCredentials = {};
    // What the record of an upload with a page names as uploaded; empty: the file's name.
    std::function<QString()> pageUploadedTo = {};

    // Lets gtest show a case by its name in failure output instead of dumping the struct's bytes.
    friend void PrintTo(const ConnectorCase &connector, std::ostream *out) { *out << connector.name; }
};

// Maps a link under the fake server's download host and bucket back to a stored name; any other
// link yields a null array.
QByteArray fetchB2(const QString &link)
{
    const QString prefix =
        QStringLiteral("https://%1/file/%2/").arg(FakeB2Server::downloadHost, FakeB2Server::bucketName);
    // A null QByteArray, which the callers' isNull() checks read as "nothing served".
    if (!link.startsWith(prefix))
        return {};
    // Turns '+' into a space before percent-decoding, as form encoding does, so
    // ".../plain+note.txt" becomes "plain note.txt"; a literal plus would arrive as %2B and
    // survive.
    return ConnectorFixture::b2().file(
        QUrl::fromPercentEncoding(link.mid(prefix.size()).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()));
}

QByteArray fetchDrive(const QString &link)
{
    // A public URL built with an empty file id is the prefix that every shared link starts with;
    // the rest of a link is taken as the file id.
    const QString prefix = GoogleDriveClient::publicUrlWithFileId({});
    return link.startsWith(prefix) ? ConnectorFixture::drive().sharedContent(link.mid(prefix.size())) : QByteArray();
}

QByteArray fetchAzure(const QString &link)
{
    // Any status but 200 counts as not served, so a link that fails after a delete reads as null.
    const HttpResponse response = ConnectorFixture::azureRequest("GET", link);
    return response.statusCode == 200 ? response.body : QByteArray();
}

// A page's link names its folder, which serves its "index.html".
QByteArray fetchSsh(const QString &link)
{
    // A link is the connection's url followed by the file's path under the served folder.
    const QString prefix = ConnectorFixture::sshConnection().value(SshFields::url).toString();
    // The remainder of the link is decoded before it names a file on disk; a name ending in '/' is
    // a page's folder.
    const QString name = QUrl::fromPercentEncoding(link.mid(prefix.size()).toUtf8());
    // For the name "paged/", this opens "<sshFolder>/paged/index.html".
    QFile file(ConnectorFixture::sshFolder() + QLatin1Char('/') + name
               + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("index.html") : QString()));
    // The prefix is checked only here; because of short-circuiting, the file is opened only when
    // the link matches, and a mismatch or a missing file gives null.
    return link.startsWith(prefix) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fetchS3(const QString &link)
{
    // Only a 200 response counts as served; any other status yields null.
    const HttpResponse response = S3TransportFixture::fetchLink(link);
    return response.statusCode == 200 ? response.body : QByteArray();
}

// The product cloud's API deletes the object for the program; its fake notes the delete and leaves s3rver alone.
QByteArray fetchCloud(const QString &link)
{
    // A cloud link is the domain followed by the object key.
    const QString prefix = QStringLiteral("https://%1/").arg(CloudFixture::domain);
    if (!link.startsWith(prefix))
        return {};
    const QString key = link.mid(prefix.size());
    // Scans every request the fake API received at its file endpoint; a DELETE naming this key
    // makes the object count as gone, even though storage still holds it.
    for (const FakeCloudApi::Request &request : CloudFixture::api().requestsTo(FakeCloudApi::file)) {
        const QUrlQuery query(QString::fromUtf8(request.query));
        // The query is fully decoded before the comparison, so a key containing spaces or escapes
        // still matches.
        if (request.method == "DELETE" && query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded) == key)
            return {};
    }
    // When no delete is recorded, the object is read straight from storage.
    const HttpResponse response = CloudFixture::fetchObject(key);
    return response.statusCode == 200 ? response.body : QByteArray();
}

QVariantMap s3Connection(const QString &type)
{
    // Any type other than the Amazon one gets the custom-server connection.
    return type == S3Fields::amazonType ? S3TransportFixture::amazonConnection()
                                        : S3TransportFixture::customConnection();
}

QString s3Link(const QString &type, const QString &name)
{
    return type == S3Fields::amazonType
               ? QStringLiteral("http://%1.%2/%3")
                     .arg(S3TransportFixture::bucket(), QString::fromLatin1(S3TransportFixture::amazonHost), name)
               : QStringLiteral("http://%1/%2/%3")
                     .arg(S3TransportFixture::loopback(), S3TransportFixture::bucket(), name);
}

// Amazon S3 and an S3-compatible server differ in the name their messages give the server and in their links.
ConnectorCase s3Case(const char *name, const QString &type, const QString &server)
{
    // The values fill ConnectorCase's fields in declaration order and the trailing fields keep
    // their defaults. Both S3 cases therefore expect "<html>/" at the page's start, have no
    // refuseCredentials hook, and name the file itself as uploadedTo.
    return {name,
            type,
            [type] { return s3Connection(type); },
            [] { return S3TransportFixture::correctSecret(); },
            QStringLiteral("wrong"),
            fetchS3,
            QStringLiteral("Unable to upload file to %1.").arg(server),
            QStringLiteral("Ferrywing was unable to authenticate with %1. Most probably, your Access or Secret key is "
                           "invalid. Please double-check your credentials.")
                .arg(server),
            QStringLiteral("Ferrywing requires a working Internet connection to delete files from %1.").arg(server),
            [type, server] {
                // Path style: the missing bucket's name needs no host of its own.
                QVariantMap connection = s3Connection(type);
                // A bucket that does not exist makes the next upload fail at the service rather
                // than at the client.
                connection.insert(S3Fields::bucket, QStringLiteral("no-such-bucket"));
                connection.insert(S3Fields::pathStyle, true);
                // Saved before the upload runs, so the failure reaches the upload through the
                // stored connection.
                ConnectorFixture::useConnection(connection, S3TransportFixture::correctSecret());
                // The expected prefix names the server, just as this case's other messages do.
                return QStringLiteral("Ferrywing was unable to find the given %1 bucket.").arg(server);
            },
            nullptr,
            [type](const QString &file) { return !fetchS3(s3Link(type, file)).isNull(); }};
}

// Built once, on the first call; the same list feeds both the test instantiation and the coverage
// test.
const QList<ConnectorCase> &connectorCases()
{
    // Each brace list fills the fields by position: name, type, connection, goodSecret, badSecret,
    // fetch, uploadFailureTitle, badCredentialsText, noNetworkText, injectServerError, rules and
    // stores, then any of the defaulted fields it sets.
    static const QList<ConnectorCase> cases{
        {"B2", B2Fields::type, [] { return ConnectorFixture::b2Connection(); },
         [] { return FakeB2Server::applicationKey; }, QStringLiteral("wrong-key"), fetchB2,
         QStringLiteral("Unable to upload file to Backblaze B2"),
         QStringLiteral("A session token could not be created. Check log files for more information."),
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from Backblaze B2."),
         [] {
             // Only the next upload-URL request fails with 503; the case's other requests go
             // through normally.
             ConnectorFixture::b2().failNext("b2_get_upload_url", 503, R"({"code":"service_unavailable"})");
             // The expected text is the upload-token failure followed, after a newline, by the 503
             // explanation.
             return QStringLiteral("Ferrywing was unable to request an upload token from Backblaze B2.\nBackblaze B2 "
                                   "is currently not available. Please try again later.");
         },
         &QVB2Transport::rules, [](const QString &name) { return ConnectorFixture::b2().hasFile(name); }},
        {"Azure",
         AzureFields::type,
         [] { return ConnectorFixture::azureConnection(); },
         [] { return ConnectorFixture::validSas(); },
         ConnectorFixture::validSas().replace(QStringLiteral("sig="), QStringLiteral("sig=AAAA")),
         fetchAzure,
         QStringLiteral("Unable to upload file to Azure"),
         {},
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from Azure."),
         [] {
             // Saves the connection with the same corrupted signature that badSecret holds, so the
             // upload fails at the service with its authentication message.
             ConnectorFixture::useConnection(
                 ConnectorFixture::azureConnection(),
                 ConnectorFixture::validSas().replace(QStringLiteral("sig="), QStringLiteral("sig=AAAA")));
             return QStringLiteral("Server failed to authenticate the request");
         },
         &QVAzureTransport::rules,
         [](const QString &name) {
             // A HEAD request for the blob's URL under the container; a 200 means the blob exists.
             return ConnectorFixture::azureRequest(
                        "HEAD", QStringLiteral("https://%1/%2/%3")
                                    .arg(ConnectorFixture::azureHost(), ConnectorFixture::azureContainer, name))
                        .statusCode
                    == 200;
         }},
        {"Rackspace",
         RackspaceFields::type,
         [] { return ConnectorFixture::rackspaceConnection(); },
         [] { return SwiftPeer::apiKey; },
         QStringLiteral("wrong-key"),
         SwiftPeer::fetchAnonymously,
         QStringLiteral("Ferrywing was unable to upload the file to Rackspace Cloud Files."),
         {},
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from Rackspace Cloud Files."),
         [] {
             // Fills a container so that it rejects the next object; the helper's status must be
             // 2xx, which dividing by 100 checks (for example, 201 / 100 == 2).
             EXPECT_EQ(SwiftPeer::makeFullContainer() / 100, 2);
             // Points the connection at the full container, so the upload is refused with 413.
             ConnectorFixture::useConnection(
                 ConnectorFixture::rackspaceConnection({{RackspaceFields::container, SwiftPeer::fullContainer}}),
                 SwiftPeer::apiKey);
             return QStringLiteral("Request failed: request entity too large (413)");
         },
         &QVRackspaceTransport::rules,
         [](const QString &name) { return SwiftPeer::hasObject(SwiftPeer::publicContainer, name); },
         // The page lies at the top of the container and reaches its file by a relative address.
         QStringLiteral("<html>paged/"),
         QStringLiteral("Ferrywing was unable to authenticate with Rackspace.")},
        {"GoogleDrive",
         GoogleDriveFields::type,
         [] { return ConnectorFixture::driveConnection(); },
         [] { return ConnectorFixture::driveSignIn(); },
         // Nothing the fake issued: the refresh is refused.
         QStringLiteral(R"({"access_token":"","refresh_token":"revoked","email":"someone@example.com"})"),
         fetchDrive,
         QStringLiteral("Unable to upload file to Google Drive"),
         QStringLiteral("Ferrywing was unable to create the Ferrywing folder in Google Drive.\n\nToken has been "
                        "expired or revoked."),
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from Google Drive"),
         [] {
             // Fails the next POST to the files endpoint with a 403, which the expected message
             // reports as a failure to set public permissions.
             ConnectorFixture::drive().failNext("POST /drive/v3/files/", 403,
                                                R"({"error":{"code":403,"message":"Sharing is off"}})");
             // The service's message and status code follow the fixed text after a blank line.
             return QStringLiteral("Ferrywing was unable to set public permissions to the uploaded file. Please "
                                   "contact support if this keeps happening.\n\nSharing is off (403)");
         },
         &QVGoogleDriveTransport::rules,
         [](const QString &name) { return !ConnectorFixture::drive().fileNamed(name).id.isEmpty(); },
         {},
         {},
         "\x89PNG"},
        {"SCP",
         ConnectionFields::Type::scp,
         [] { return ConnectorFixture::sshConnection(); },
         [] { return SshPeer::password(); },
         QStringLiteral("not-the-password"),
         fetchSsh,
         QStringLiteral("Unable to upload file to server."),
         {},
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from your server."),
         [] {
             // Sets the save path to a folder "no" inside the served folder; the upload then fails
             // on the server, and only this fixed prefix of the error is compared.
             QVariantMap connection = ConnectorFixture::sshConnection();
             connection.insert(SshFields::savePath, ConnectorFixture::sshFolder() + QStringLiteral("/no"));
             ConnectorFixture::useConnection(connection, SshPeer::password());
             return QStringLiteral("Last error message received: ");
         },
         &sshRules,
         [](const QString &name) { return QFileInfo::exists(ConnectorFixture::sshFolder() + QLatin1Char('/') + name); },
         // The page lies in a folder of its own and reaches its file by a relative address.
         QStringLiteral("<html>paged.txt"),
         QStringLiteral("Unable to authenticate with server using password authentication."),
         "<!DOCTYPE html>",
         {},
         // The record names the page's folder, which a delete removes.
         [] { return ConnectorFixture::sshFolder() + QStringLiteral("/paged"); }},
        s3Case("S3", S3Fields::amazonType, QStringLiteral("Amazon S3")),
        s3Case("CustomS3", S3Fields::compatibleType, S3TransportFixture::loopback()),
        {"FerrywingCloud",
         FWCloudFields::type,
         [] { return CloudFixture::cloudConnection(); },
         // Signed in by the record's token: the keys it fetches start empty.
         [] { return QString(); },
         {},
         fetchCloud,
         QStringLiteral("Unable to upload to Ferrywing Cloud."),
         QStringLiteral("Ferrywing was unable to authenticate with Ferrywing Cloud. Please check the log files and "
                        "report this to the support staff. Thanks!"),
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from Ferrywing Cloud."),
         [] {
             // The fake API's next status reply is a 500 with a message; only the fixed prefix of
             // the resulting text is compared.
             CloudFixture::api().replyNextWith(FakeCloudApi::status, {500, R"({"message":"Storage is full"})"});
             return QStringLiteral("The file could not be uploaded to Ferrywing Cloud: ");
         },
         // s3rver keeps what arrived of an aborted transfer.
         nullptr,
         [](const QString &name) {
             // Checks through fetchCloud, so a recorded DELETE counts as not stored; uploaded
             // objects live under CloudFixture::prefix.
             return !fetchCloud(QStringLiteral("https://%1/%2").arg(CloudFixture::domain, CloudFixture::prefix + name))
                         .isNull();
         },
         QStringLiteral("<html>https://files.example/u/7/"),
         QStringLiteral("Unable to upload file to Ferrywing Cloud"),
         "<!DOCTYPE html>",
         // s3rver refuses the keys the API hands out.
         [] {
             // The next upload-keys reply carries a wrong secret access key, so the credentials
             // fail at storage rather than at the API.
             CloudFixture::api().replyNextWith(FakeCloudApi::uploadKeys,
                                               CloudFixture::keysReply("3600", {{"aws_secret_access_key", "wrong"}}));
         }},
    };
    return cases;
}

// Each TEST_P below runs once for each ConnectorCase, which it reaches through GetParam().
class ConnectorConformanceTest : public ConnectorFixture, public testing::WithParamInterface<ConnectorCase>
{
protected:
    void SetUp() override
    {
        ConnectorFixture::SetUp();
        // Without peers, SetUp stops here; each test begins with SKIP_WITHOUT_PEERS.
        if (!hasPeers())
            return;
        // Saves the case's connection with its good secret, so each test starts from working
        // credentials; tests that need other credentials replace it afterwards.
        useConnection(GetParam().connection(), GetParam().goodSecret());
    }

    // The key of the case's connection, which is passed to every upload, connection test and
    // delete below.
    QString key() const { return GetParam().connection().value(CoreStrings::key).toString(); }
    // Decided by the registry's descriptor for the type, not by any field of the case.
    bool landingPages() const { return !ConnectorRegistry::shared().descriptor(GetParam().type).noLandingPage; }

    // Starts an upload through the fixture and waits for it to finish before reading the record;
    // the tests treat an empty record as a failed upload.
    QVariantMap uploadAndWait(const QString &path)
    {
        waitUntilDone(upload(path, key()));
        return uploadRecord();
    }

    // Joins every alert into "message / informative text" lines, which are used only as failure
    // output.
    std::string alertText() const
    {
        std::string text;
        for (const AlertRequest &alert : alerts())
            text += alert.message.toStdString() + " / " + alert.informativeText.toStdString() + "\n";
        return text;
    }
};

TEST_P(ConnectorConformanceTest, UploadsTheFileAndLinksIt)
{
    SKIP_WITHOUT_PEERS();
    // The content carries the case's name, so a file left by one connector cannot pass for
    // another's.
    const QByteArray content = "conformance bytes " + QByteArray(GetParam().name);
    // A name containing a space exercises each connector's link encoding.
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("plain note.txt"), content));

    ASSERT_FALSE(record.isEmpty()) << alertText();
    EXPECT_EQ(record.value(UploadStrings::uploadType).toString(), GetParam().type);
    // Without a page, the link and the direct link must be the same.
    EXPECT_EQ(record.value(UploadStrings::url), record.value(UploadStrings::directUrl));
    EXPECT_EQ(GetParam().fetch(record.value(UploadStrings::url).toString()), content);
    // The link must also have been copied to the pasteboard.
    EXPECT_EQ(Pasteboard::string(), record.value(UploadStrings::url).toString());
}

TEST_P(ConnectorConformanceTest, UploadsThePageFirstAndTheFileUnderIt)
{
    SKIP_WITHOUT_PEERS();
    if (!landingPages())
        GTEST_SKIP() << "this service never gets a landing page";
    const QByteArray content = "file under a page";
    // A landing-page job is given straight to the transport, bypassing the engine.
    const std::shared_ptr<UploadJob> job =
        landingPageJob(GetParam().type, key(), writeFile(QStringLiteral("paged.txt"), content));
    const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(GetParam().type);
    // Posted to the global low-priority queue, which leaves the test thread free to wait.
    Dispatch::global(Dispatch::Priority::Low, [job, transport] { transport->upload(job); });
    // Waits for either outcome, a record or an alert, so a failure ends the wait early.
    ASSERT_TRUE(waitFor([this] { return !uploadRecord().isEmpty() || !alerts().isEmpty(); }));
    // Lets work posted to the main thread finish before the record is read.
    flushMainThread();

    const QVariantMap record = uploadRecord();
    ASSERT_FALSE(record.isEmpty()) << alertText();
    // With a page, url holds the page and directUrl holds the file.
    const QString page = record.value(UploadStrings::url).toString();
    const QString file = record.value(UploadStrings::directUrl).toString();
    EXPECT_EQ(GetParam().fetch(file), content);
    const QByteArray pageText = GetParam().fetch(page);
    // The page text must begin with the case's pagePathStart, for example "<html>/" or
    // "<html>paged/".
    EXPECT_TRUE(pageText.startsWith(GetParam().pagePathStart.toUtf8())) << pageText.toStdString();
    // The page must also name the file under the "paged" folder.
    EXPECT_TRUE(pageText.contains("paged/paged.txt")) << pageText.toStdString();
    // By default, the record names the file itself; the SCP case expects the page's folder
    // instead.
    EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(),
              GetParam().pageUploadedTo ? GetParam().pageUploadedTo() : QStringLiteral("paged.txt"));
}

// A service that never gets a landing page is sent only the file, whatever the settings say.
TEST_P(ConnectorConformanceTest, WithoutLandingPagesOnlyTheFileIsSentWhenTheyAreOn)
{
    SKIP_WITHOUT_PEERS();
    if (landingPages())
        GTEST_SKIP() << "this service gets landing pages";
    // Turns landing pages on for this scope; the service must still receive only the file.
    const LandingPagesOn pagesOn;
    const QByteArray content = "no page around it";
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("page-less.txt"), content));

    ASSERT_FALSE(record.isEmpty()) << alertText();
    EXPECT_EQ(record.value(UploadStrings::url), record.value(UploadStrings::directUrl));
    // No landing-page folder may be recorded.
    EXPECT_FALSE(record.contains(CoreStrings::landingPageFolder));
    EXPECT_EQ(GetParam().fetch(record.value(UploadStrings::url).toString()), content);
}

TEST_P(ConnectorConformanceTest, ConnectionTestUploadsItsFileAndCopiesItsLink)
{
    SKIP_WITHOUT_PEERS();
    if (!ConnectorRegistry::shared().descriptor(GetParam().type).hasConnectionTest)
        GTEST_SKIP() << "this service has no connection test";
    // Cleared first, so a link left by an earlier test cannot satisfy the wait.
    Pasteboard::setString({});
    const QVariantMap last = testConnectionAndWait(key());
    EXPECT_TRUE(last.value(UploadStrings::success).toBool());
    // The link is copied just after the success is reported, from the transport's thread.
    ASSERT_TRUE(waitFor([] { return !Pasteboard::string().isEmpty(); }));
    // The copied link must serve the test file: an HTML page, or a PNG in the Google Drive case.
    EXPECT_TRUE(GetParam().fetch(Pasteboard::string()).startsWith(GetParam().testFileStart));
}

TEST_P(ConnectorConformanceTest, DeleteRemovesTheUploadedFile)
{
    SKIP_WITHOUT_PEERS();
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("to-delete.txt"), "delete me"));
    ASSERT_FALSE(record.isEmpty()) << alertText();
    const QString link = record.value(UploadStrings::url).toString();
    // The file must be served before the delete, or the null check after it would prove nothing.
    ASSERT_FALSE(GetParam().fetch(link).isNull());

    // The history drops its row only on the delete's confirmation.
    std::optional<bool> deleted;
    // The callback stores the confirmation; deleted stays empty until it runs.
    TransportUploadDeleter(host().connectionStore()).deleteUpload(record, key(), [&deleted](bool confirmed) {
        deleted = confirmed;
    });
    // The status text and the confirmation are awaited separately, and the confirmation must be
    // true.
    ASSERT_TRUE(waitFor([this] { return lastStatusText() == QStringLiteral("Successfully deleted!"); })) << alertText();
    ASSERT_TRUE(waitFor([&deleted] { return deleted.has_value(); }));
    EXPECT_TRUE(*deleted);

    // Both the link and the peer's own store must show that the file is gone.
    EXPECT_TRUE(GetParam().fetch(link).isNull());
    EXPECT_FALSE(GetParam().stores(QStringLiteral("to-delete.txt")));
}

TEST_P(ConnectorConformanceTest, BadCredentialsEndTheUploadWithAnAlertAndNoRecord)
{
    SKIP_WITHOUT_PEERS();
    // Services where a wrong secret is not enough refuse the credentials through their own hook.
    if (GetParam().refuseCredentials)
        GetParam().refuseCredentials();
    else
        useConnection(GetParam().connection(), GetParam().badSecret);
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("refused.txt"), "refused"));

    EXPECT_TRUE(record.isEmpty());
    // Exactly one alert is allowed, so the same failure reported twice fails the test.
    ASSERT_EQ(alerts().size(), 1);
    const QString title =
        GetParam().badCredentialsTitle.isEmpty() ? GetParam().uploadFailureTitle : GetParam().badCredentialsTitle;
    EXPECT_TRUE(alerts().first().message.startsWith(title)) << alerts().first().message.toStdString();
    // An empty expected text skips the exact match and leaves only the title check.
    if (!GetParam().badCredentialsText.isEmpty()) {
        EXPECT_EQ(alerts().first().informativeText, GetParam().badCredentialsText);
    }
    // A refused upload must leave nothing on the peer.
    EXPECT_FALSE(GetParam().stores(QStringLiteral("refused.txt")));
}

TEST_P(ConnectorConformanceTest, OfflineDeleteAsksForTheNetworkAndSendsNothing)
{
    SKIP_WITHOUT_PEERS();
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("kept.txt"), "kept"));
    ASSERT_FALSE(record.isEmpty()) << alertText();
    // Goes offline only after the upload, so only the delete sees no network.
    setOnline(false);
    // Clears the alerts, so the one checked belongs to the delete.
    clearAlerts();

    // An empty callback, since no confirmation is awaited here.
    TransportUploadDeleter(host().connectionStore()).deleteUpload(record, key(), {});
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    flushMainThread();

    EXPECT_EQ(alerts().first().informativeText, GetParam().noNetworkText);
    // The file must still be on the peer, because nothing was sent.
    EXPECT_TRUE(GetParam().stores(QStringLiteral("kept.txt")));
}

TEST_P(ConnectorConformanceTest, AbortMidTransferEndsWithoutRecord)
{
    SKIP_WITHOUT_PEERS();
    // 3 * 1024 * 1024 = 3,145,728 bytes of 'a'.
    const QString path = writeFile(QStringLiteral("aborted.bin"), QByteArray(3 * 1024 * 1024, 'a'));
    // A separate engine of its own, so the abort flag touches only this upload.
    std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    const NotificationCenter::Observer observer =
        UploadEvents::onSetUploadPercentage([weak = std::weak_ptr<UploadEngine>(engine)](double) {
            if (const std::shared_ptr<UploadEngine> running = weak.lock())
                running->setAbortUpload(true);
        });
    engine->upload(path, key());
    waitUntilDone(engine);

    EXPECT_TRUE(uploadRecord().isEmpty());
    // An abort is not an error, so no alert may appear.
    EXPECT_TRUE(alerts().isEmpty()) << alertText();
    // The peer is checked for absence only where rules exist and say that an abort stops the
    // transfer; null rules skip the check.
    if (GetParam().rules && GetParam().rules->abortStopsTransfer) {
        EXPECT_FALSE(GetParam().stores(QStringLiteral("aborted.bin")));
    }
}

TEST_P(ConnectorConformanceTest, ServerErrorShowsTheServicesMessage)
{
    SKIP_WITHOUT_PEERS();
    // Injected before the upload; some hooks do this by saving a changed connection.
    const QString message = GetParam().injectServerError();
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("server-error.txt"), "x"));

    EXPECT_TRUE(record.isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts().first().message.startsWith(GetParam().uploadFailureTitle))
        << alerts().first().message.toStdString();
    // Compared by prefix, since some services append their own detail after it.
    EXPECT_TRUE(alerts().first().informativeText.startsWith(message)) << alerts().first().informativeText.toStdString();
    // The informative text must not contain "sig=", so a SAS signature never shows in the alert.
    EXPECT_FALSE(alerts().first().informativeText.contains(QStringLiteral("sig=")));
}

// Each case becomes one instantiation named after its name field, for example
// Connectors/ConnectorConformanceTest.DeleteRemovesTheUploadedFile/B2.
INSTANTIATE_TEST_SUITE_P(Connectors, ConnectorConformanceTest, testing::ValuesIn(connectorCases()),
                         [](const testing::TestParamInfo<ConnectorCase> &info) {
                             return std::string(info.param.name);
                         });

// A registered type without a case would go out untried.
TEST(ConnectorConformanceCoverageTest, EveryRegisteredTypeHasACase)
{
    QStringList untried;
    // For each registered descriptor, looks for a case of the same type and collects the types
    // that have none.
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (std::none_of(connectorCases().begin(), connectorCases().end(),
                         [&descriptor](const ConnectorCase &connector) { return connector.type == descriptor.type; }))
            untried << descriptor.type;
    }
    // An empty registry would pass the loop trivially, so its emptiness is checked as well.
    EXPECT_FALSE(ConnectorRegistry::shared().descriptors().isEmpty());
    // Comparing whole lists shows the types without a case in the failure message.
    EXPECT_EQ(untried, QStringList());
}

}
