// The Cloud Files client against the Swift of ./test.sh and its CDN shim: authentication, names that must reach the
// service unchanged, the service's own check of an upload's "ETag", and the listings it reads.
#include "connectors/rackspace/RackspaceSettings.h"
#include "connectors/rackspace/RSClient.h"
#include "platform/security/Crypto.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/connectors/SwiftPeer.h"

#include <QFile>
#include <QJsonObject>

#include <algorithm>

namespace {

class RSClientTest : public ConnectorFixture
{
protected:
    // Each call builds a new client, so no test inherits another test's authentication state.
    static RSClient client() { return RSClient(QUrl(SwiftPeer::authURL()), SwiftPeer::username, SwiftPeer::apiKey); }
};

TEST_F(RSClientTest, AuthenticationKeepsTheAddressesOrReportsWhyNot)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        const char *what;
        QString authURL;
        QString apiKey;
        int status;  // of the failure; -1: authenticated
        QString errorDescription;
    };
    // Port 1 on the loopback address is not expected to answer. The request then gets no HTTP
    // reply, which is why that case expects status 0 and an error from the client's own domain.
    const QString unreachable = QStringLiteral("https://127.0.0.1:1/v1.0");
    // Only the unreachable case carries an error. A wrong key gives the service's 401 with no
    // error, so its description stays empty.
    const QList<Case> cases{
        {"right key", SwiftPeer::authURL(), SwiftPeer::apiKey, -1, {}},
        {"wrong key: the service's answer, no error", SwiftPeer::authURL(), QStringLiteral("wrong"), 401, {}},
        {"no service", unreachable, SwiftPeer::apiKey, 0,
         QStringLiteral("Authentication Failed for test:tester at %1").arg(unreachable)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RSClient client(QUrl(c.authURL), SwiftPeer::username, c.apiKey);
        const std::optional<RSClient::Failure> failure = client.authenticate();
        // authenticated() must match the outcome in every case, including a refusal that carries
        // no error.
        EXPECT_EQ(client.authenticated(), c.status < 0);
        if (c.status < 0) {
            EXPECT_FALSE(failure.has_value());
            // The storage address is Swift's own port even though authentication went through the
            // shim. The CDN management address comes from the shim and ends in the account's path.
            EXPECT_EQ(client.storageURL(), SwiftPeer::storageURL());
            EXPECT_TRUE(client.cdnManagementURL().endsWith(QStringLiteral("/cdn/AUTH_test")));
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->statusCode, c.status);
        // An error is present exactly when a description is expected.
        EXPECT_EQ(failure->error.has_value(), !c.errorDescription.isEmpty());
        EXPECT_EQ(failure->description(), c.errorDescription);
        if (failure->error) {
            EXPECT_EQ(failure->error->domain, RSClient::errorDomain);
            EXPECT_EQ(failure->error->code, 1);
        }
    }
}

// This test has no peer check: it only reads settings, so it also runs when Swift is absent.
TEST_F(RSClientTest, ProvidersAuthenticateAtTheirRegionsEndpoint)
{
    // With both overrides removed, authURLForProvider falls back to its built-in defaults. These
    // are checked only for scheme, path and the two hosts being different.
    UserDefaults::standard().remove(RackspaceSettings::rackspaceAuthUrlUS.key);
    UserDefaults::standard().remove(RackspaceSettings::rackspaceAuthUrlUK.key);
    EXPECT_EQ(RSClient::authURLForProvider(RSClient::unitedStates).scheme(), QStringLiteral("https"));
    EXPECT_EQ(RSClient::authURLForProvider(RSClient::unitedStates).path(), QStringLiteral("/v1.0"));
    EXPECT_EQ(RSClient::authURLForProvider(RSClient::unitedKingdom).path(), QStringLiteral("/v1.0"));
    EXPECT_NE(RSClient::authURLForProvider(RSClient::unitedStates).host(),
              RSClient::authURLForProvider(RSClient::unitedKingdom).host());

    // Stored overrides are returned as given. Provider 0 reads the US key and 1 the UK key; any
    // other value, such as 2, gives an empty URL.
    UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUS.key,
                                       QStringLiteral("https://us.test/v1.0"));
    UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUK.key,
                                       QStringLiteral("https://uk.test/v1.0"));
    EXPECT_EQ(RSClient::authURLForProvider(0), QUrl(QStringLiteral("https://us.test/v1.0")));
    EXPECT_EQ(RSClient::authURLForProvider(1), QUrl(QStringLiteral("https://uk.test/v1.0")));
    EXPECT_TRUE(RSClient::authURLForProvider(2).isEmpty());
}

// Names are the service's: a space, "?" or "#" must not cut the path, "/" stays a separator.
TEST_F(RSClientTest, UploadStoresTheObjectUnderItsOwnNameAndType)
{
    SKIP_WITHOUT_PEERS();
    const QByteArray content = "object bytes";
    const QString path = writeFile(QStringLiteral("object.txt"), content);
    RSClient rackspace = client();
    // "a b/c d.txt" needs a space escaped while "/" stays a separator. In "what?#&=.txt", an
    // unescaped "?" would cut the name to "what", which the last check rules out.
    for (const QString &name : {QStringLiteral("a b/c d.txt"), QStringLiteral("what?#&=.txt")}) {
        SCOPED_TRACE(name.toStdString());
        // The etag starts empty; on success uploadObject fills it in.
        RSStorageObject object{name, QStringLiteral("text/x-note"), {}};
        const std::optional<RSClient::Failure> failure =
            rackspace.uploadObject(SwiftPeer::publicContainer, object, path);
        ASSERT_FALSE(failure.has_value()) << failure->description().toStdString();

        // Like hasObject, this encodes everything but "/", so the HEAD finds the object only under
        // its exact name.
        const HttpResponse head = SwiftPeer::request(
            "HEAD", QStringLiteral("/%1/%2").arg(SwiftPeer::publicContainer,
                                                 QString::fromLatin1(QUrl::toPercentEncoding(name, "/"))));
        ASSERT_EQ(head.statusCode, 200);
        EXPECT_EQ(head.headers.value(QStringLiteral("Content-Type")), QStringLiteral("text/x-note"));
        // toHex gives lowercase hex of the MD5 of "object bytes", the same form Swift reports in
        // its ETag header.
        EXPECT_EQ(object.etag, QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Md5, content).toHex()));
        EXPECT_EQ(head.headers.value(QStringLiteral("ETag")), object.etag);
    }
    EXPECT_FALSE(SwiftPeer::hasObject(SwiftPeer::publicContainer, QStringLiteral("what")));
}

// The service compares the "ETag" sent ahead with what arrived: a file that changes while it is sent is refused,
// and that is a failure, never a stored object.
TEST_F(RSClientTest, FileChangedWhileSentIsRefusedByTheService)
{
    SKIP_WITHOUT_PEERS();
    // 32 MiB of 'a', so a progress report with sent > 0 comes while later parts of the file are
    // still to be read.
    constexpr qint64 size = 32 * 1024 * 1024;
    const QString path = writeFile(QStringLiteral("changing.bin"), QByteArray(size, 'a'));
    bool changed = false;
    RSStorageObject object{QStringLiteral("changing.bin"), QStringLiteral("application/octet-stream"), {}};
    RSClient rackspace = client();
    const std::optional<RSClient::Failure> failure =
        rackspace.uploadObject(SwiftPeer::publicContainer, object, path, [&](qint64 sent, qint64) {
            if (changed || sent == 0)
                return;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.seek(size - 1024);
            file.write(QByteArray(1024, 'b'));
            changed = true;
        });

    // If the callback never ran with sent > 0, the file never changed and the checks below would
    // prove nothing.
    ASSERT_TRUE(changed);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->statusCode, 422);
    EXPECT_EQ(failure->description(), QStringLiteral("Request failed: unprocessable entity (422)"));
    // A refused upload leaves the object's etag empty.
    EXPECT_TRUE(object.etag.isEmpty());
    EXPECT_FALSE(SwiftPeer::hasObject(SwiftPeer::publicContainer, object.name));
}

TEST_F(RSClientTest, ListingsNameTheContainersAndWhetherTheCdnPublishesThem)
{
    SKIP_WITHOUT_PEERS();
    RSClient rackspace = client();
    const RSClient::Listing<RSContainer> containers = rackspace.getContainers();
    ASSERT_FALSE(containers.failure.has_value());
    EXPECT_FALSE(containers.parseError.has_value());
    QStringList names;
    for (const RSContainer &container : containers.models)
        names << container.name;
    EXPECT_TRUE(names.contains(SwiftPeer::publicContainer));
    EXPECT_TRUE(names.contains(SwiftPeer::privateContainer));

    // The CDN listing comes from the shim, not from Swift.
    const RSClient::Listing<RSCDNContainer> cdn = rackspace.getCDNContainers();
    ASSERT_FALSE(cdn.failure.has_value());
    const auto named = [&](const QString &name) {
        return *std::find_if(cdn.models.begin(), cdn.models.end(),
                             [&](const RSCDNContainer &container) { return container.name == name; });
    };
    EXPECT_TRUE(named(SwiftPeer::publicContainer).cdn_enabled);
    // The shim publishes the public container at Swift's own storage path, so CDN links point
    // straight at Swift.
    EXPECT_EQ(named(SwiftPeer::publicContainer).cdn_ssl_uri,
              SwiftPeer::storageURL() + QLatin1Char('/') + SwiftPeer::publicContainer);
    EXPECT_FALSE(named(SwiftPeer::privateContainer).cdn_enabled);
}

TEST(RSListingTest, KeysWithoutAFieldAndEntriesThatAreNoObjectsArePassedOver)
{
    // There are three entries: a full object, a plain string, and an object with only a name.
    const QJsonArray reply{QJsonObject{{QStringLiteral("name"), QStringLiteral("one")},
                                       {QStringLiteral("count"), 3},
                                       {QStringLiteral("bytes"), 1024},
                                       {QStringLiteral("last_modified"), QStringLiteral("2026-01-01T00:00:00")}},
                           QStringLiteral("not an object"),
                           QJsonObject{{QStringLiteral("name"), QStringLiteral("two")}}};
    // The string is dropped and the name-only object is kept, which gives 2. Its count and bytes
    // are not checked here.
    const QList<RSContainer> containers = RSContainer::arrayFromJSONDictionaries(reply);
    ASSERT_EQ(containers.size(), 2);
    EXPECT_EQ(containers[0].name, QStringLiteral("one"));
    EXPECT_EQ(containers[0].count, 3u);
    EXPECT_EQ(containers[0].bytes, 1024u);
    EXPECT_EQ(containers[1].name, QStringLiteral("two"));
    // An empty reply gives an empty list, not a failure.
    EXPECT_TRUE(RSContainer::arrayFromJSONDictionaries(QJsonArray()).isEmpty());
}

}
