// What the Cloud Files transport adds of its own: the region's endpoint, the link rule, containers that are missing
// or not published on the CDN, and the type of the landing page's object.
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/rackspace/RackspaceSettings.h"
#include "connectors/rackspace/RSClient.h"
#include "connectors/rackspace/RSContainerLookup.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/connectors/SwiftPeer.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/UploadJob.h"
#include "upload/UploadStrings.h"

namespace {

// Informative text used when the container exists but is not among the CDN containers; %1 takes
// the container's name.
const QString notPublished =
    QStringLiteral("The given container '%1' does not exist in your Rackspace Cloud Files Public CDN containers.");
// The alert message for a failed authentication, whichever region was chosen.
const QString notAuthenticated =
    QStringLiteral("Ferrywing was unable to authenticate with Rackspace. Please make sure your username and API key "
                   "are correct, and you selected the correct Rackspace region.");
const QString unableToUpload = QStringLiteral("Unable to upload file to Cloud Files.");
// An endpoint that is expected to refuse connections; setting a region's address to it makes
// authentication there fail.
const QString nowhere = QStringLiteral("https://127.0.0.1:1/v1.0");

class RackspaceTransportTest : public ConnectorFixture
{
protected:
    // The key that upload, the connection test and delete are given, so they pick the connection
    // set by use().
    static QString key() { return QString::fromLatin1(rackspaceKey); }

    // Applies the fixture's Rackspace connection with the given fields added, together with the
    // test account's API key.
    void use(const QVariantMap &extra)
    {
        useConnection(rackspaceConnection(extra), SwiftPeer::apiKey);
    }

    // Starts an upload and waits for it to finish. The tests treat an empty record as a failed
    // upload.
    QVariantMap uploadAndWait(const QString &path)
    {
        waitUntilDone(upload(path, key()));
        return uploadRecord();
    }
};

// In each case one region's address points at the shim and the other at nowhere. The upload
// succeeds only when the chosen region's address answers. From the cases, "us", "" and a missing
// region all mean the US address; "uk" means the UK address.
TEST_F(RackspaceTransportTest, RegionChoosesTheAuthenticationEndpoint)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        const char *region;  // nullptr: none stored
        bool unitedStatesAnswers;
        bool uploaded;
    };
    const QList<Case> cases{
        {"uk", false, true}, {"uk", true, false}, {"us", true, true}, {"", true, true},
        {nullptr, true, true}, {"us", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.region ? c.region : "(none)");
        // Alerts and posts are cleared for each case, so the single alert checked below belongs to
        // this case.
        clearAlerts();
        clearPosted();
        UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUS.key,
                                           c.unitedStatesAnswers ? SwiftPeer::authURL() : nowhere);
        UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUK.key,
                                           c.unitedStatesAnswers ? nowhere : SwiftPeer::unitedKingdomAuthURL());
        QVariantMap connection = rackspaceConnection();
        if (c.region)
            connection.insert(RackspaceFields::region, QString::fromLatin1(c.region));
        else
            connection.remove(RackspaceFields::region);
        useConnection(connection, SwiftPeer::apiKey);

        const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("region.txt"), "r"));
        EXPECT_EQ(!record.isEmpty(), c.uploaded);
        if (!c.uploaded) {
            ASSERT_EQ(alerts().size(), 1);
            EXPECT_EQ(alerts().first().message, notAuthenticated);
        }
    }
}

// With no alias, the base is the CDN address, SSL or plain as asked. A bare host alias gets its
// scheme from the ssl flag. An alias that already has a scheme is kept unchanged, path included,
// whatever the flag says.
TEST(RackspaceLinkTest, AliasOrTheCdnAddressIsTheLinkBase)
{
    RSCDNContainer container;
    container.cdn_uri = QStringLiteral("http://cdn.example/c");
    container.cdn_ssl_uri = QStringLiteral("https://ssl.cdn.example/c");
    struct Case
    {
        QString alias;
        bool ssl;
        QString base;
    };
    const QList<Case> cases{
        {{}, true, QStringLiteral("https://ssl.cdn.example/c")},
        {{}, false, QStringLiteral("http://cdn.example/c")},
        {QStringLiteral("files.example"), true, QStringLiteral("https://files.example")},
        {QStringLiteral("files.example"), false, QStringLiteral("http://files.example")},
        {QStringLiteral("http://x.example"), true, QStringLiteral("http://x.example")},
        {QStringLiteral("https://y.example/up"), false, QStringLiteral("https://y.example/up")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alias.toStdString() + (c.ssl ? " ssl" : ""));
        EXPECT_EQ(RSContainerLookup::linkBase(container, c.alias, c.ssl), c.base);
    }
}

// The private container exists but is not published on the CDN. Upload and test both fail on that,
// while delete still removes objects from it.
TEST_F(RackspaceTransportTest, ContainerNotPublishedOnTheCdnFailsUploadAndTestButNotTheDelete)
{
    SKIP_WITHOUT_PEERS();
    use({{RackspaceFields::container, SwiftPeer::privateContainer}});
    EXPECT_TRUE(uploadAndWait(writeFile(QStringLiteral("private.txt"), "p")).isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, unableToUpload);
    EXPECT_EQ(alerts().first().informativeText, notPublished.arg(SwiftPeer::privateContainer));
    EXPECT_FALSE(SwiftPeer::hasObject(SwiftPeer::privateContainer, QStringLiteral("private.txt")));

    const QVariantMap report = testConnectionAndWait(key());
    EXPECT_TRUE(report.value(UploadStrings::failure).toBool());
    EXPECT_EQ(report.value(UploadStrings::progressText).toString(), notPublished.arg(SwiftPeer::privateContainer));
    EXPECT_EQ(report.value(UploadStrings::originalError).toString(),
              QStringLiteral("Please make sure you created a Public (CDN Enabled) container at Rackspace."));

    // The object is seeded directly through Swift, so the delete has something to remove.
    SwiftPeer::request("PUT", QStringLiteral("/%1/old.txt").arg(SwiftPeer::privateContainer), {}, "old");
    ASSERT_TRUE(SwiftPeer::hasObject(SwiftPeer::privateContainer, QStringLiteral("old.txt")));
    TestAndDeleteFrame::deleteUpload({QStringLiteral("old.txt")}, key());
    ASSERT_TRUE(waitFor([this] { return lastStatusText() == QStringLiteral("Successfully deleted!"); }));
    EXPECT_FALSE(SwiftPeer::hasObject(SwiftPeer::privateContainer, QStringLiteral("old.txt")));
}

// A container missing from the plain listing gives a different text from one that only lacks CDN
// publication.
TEST_F(RackspaceTransportTest, MissingContainerIsNamedInTheAlert)
{
    SKIP_WITHOUT_PEERS();
    use({{RackspaceFields::container, QStringLiteral("nowhere")}});
    EXPECT_TRUE(uploadAndWait(writeFile(QStringLiteral("lost.txt"), "l")).isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, unableToUpload);
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("The given container 'nowhere' does not exist in your Rackspace Cloud Files containers."));
}

TEST_F(RackspaceTransportTest, LandingPageIsAnHtmlObjectNamedLikeItsFolder)
{
    SKIP_WITHOUT_PEERS();
    use({});
    const std::shared_ptr<UploadJob> job =
        landingPageJob(RackspaceFields::type, key(), writeFile(QStringLiteral("shown.txt"), "shown"));
    const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(RackspaceFields::type);
    // The transport runs on a low-priority global queue, not on the test's thread. The wait ends
    // when either a record or an alert appears.
    Dispatch::global(Dispatch::Priority::Low, [job, transport] { transport->upload(job); });
    ASSERT_TRUE(waitFor([this] { return !uploadRecord().isEmpty() || !alerts().isEmpty(); }));
    // Lets work the upload posted to the main thread run before the record is read.
    flushMainThread();

    const QVariantMap record = uploadRecord();
    ASSERT_FALSE(record.isEmpty());
    const QString base = SwiftPeer::storageURL() + QLatin1Char('/') + SwiftPeer::publicContainer;
    // The link is the folder object named after the file without its extension; the direct link is
    // the file inside that folder. Both use Swift's address, because that is where the shim
    // publishes the container.
    EXPECT_EQ(record.value(UploadStrings::url).toString(), base + QStringLiteral("/shown"));
    EXPECT_EQ(record.value(UploadStrings::directUrl).toString(), base + QStringLiteral("/shown/shown.txt"));
    EXPECT_EQ(record.value(CoreStrings::landingPageFolder).toString(), QStringLiteral("shown"));
    const HttpResponse page = SwiftPeer::request("HEAD", QStringLiteral("/%1/shown").arg(SwiftPeer::publicContainer));
    // The landing page itself is stored as an HTML object.
    EXPECT_EQ(page.headers.value(QStringLiteral("Content-Type")), QStringLiteral("text/html"));
}

}
