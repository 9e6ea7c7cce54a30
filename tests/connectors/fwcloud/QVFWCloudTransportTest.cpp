// Whole uploads and deletes through the engine: the fake API says where files go and hands out keys for s3rver,
// which checks every signature and keeps the objects and their tags.
#include "connectors/fwcloud/FWCloudFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "connectors/fwcloud/FWCloudConnector.h"
#include "core/CoreStrings.h"
#include "platform/desktop/Pasteboard.h"
#include "tests/connectors/fwcloud/CloudFixture.h"
#include "tests/support/upload/LandingPagesOn.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadStrings.h"

#include <QJsonObject>

namespace {

class QVFWCloudTransportTest : public CloudFixture
{
protected:
    QVariantMap uploadAndWait(const QString &path)
    {
        // Blocks until the upload ends; the tests read an empty record as a failed upload.
        waitUntilDone(upload(path, QString::fromLatin1(cloudKey)));
        return uploadRecord();
    }

    // s3rver's copy of the object's tag document, once the tag has arrived (it is set after the upload ends).
    static QByteArray tagsOf(const QString &key)
    {
        QByteArray tags;
        // Polls because the tag is set after the object; tags keeps the last body fetched.
        waitFor([&] {
            const HttpResponse response = fetchObject(key, QStringLiteral("tagging=1"));
            tags = response.body;
            return response.statusCode == 200 && tags.contains("<Key>expiry</Key>");
        });
        return tags;
    }

    QString lastStatusText() const
    {
        // The text of the most recent setStatus notification, or empty when none was posted.
        const QList<PostedNotification> statuses = posted(CoreStrings::setStatus);
        return statuses.isEmpty() ? QString() : statuses.last().userInfo.value(UploadStrings::text).toString();
    }

    static QVariantMap historyRecord(const QVariantMap &changes)
    {
        // A minimal history entry for "shot.png" at the account root; changes add keys or replace
        // them.
        QVariantMap record{{CoreStrings::identifier, QStringLiteral("item-1")},
                           {CoreStrings::originalFilename, QStringLiteral("shot.png")},
                           {CoreStrings::connection, QString::fromLatin1(cloudKey)},
                           {CoreStrings::uploadType, QStringLiteral("fwcloud")},
                           {CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
        // QVariantMap::insert with a map overwrites any keys that are already present.
        record.insert(changes);
        return record;
    }
};


TEST_F(QVFWCloudTransportTest, UploadsToTheAccountsBucketWithTheExpiryTag)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const QByteArray content = "bytes for the cloud";
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("note.txt"), content));

    ASSERT_FALSE(record.isEmpty()) << alertText();
    const QString name = record.value(UploadStrings::uploadedTo).toString();
    EXPECT_EQ(record.value(UploadStrings::uploadType).toString(), QStringLiteral("fwcloud"));
    // Without a landing page, the link is the files domain plus the account path plus the stored
    // name, and the direct link is the same.
    EXPECT_EQ(record.value(UploadStrings::url).toString(), "https://files.example/u/7/" + name);
    EXPECT_EQ(record.value(UploadStrings::directUrl), record.value(UploadStrings::url));
    EXPECT_EQ(record.value(FWCloudFields::uploadEmail).toString(), email);
    EXPECT_FALSE(record.contains(CoreStrings::landingPageFolder));
    // The link is also expected on the pasteboard.
    EXPECT_EQ(Pasteboard::string(), record.value(UploadStrings::url).toString());

    const HttpResponse object = fetchObject(prefix + name);
    EXPECT_EQ(object.body, content);
    EXPECT_EQ(object.headers.value("Content-Type"), QStringLiteral("text/plain; charset=utf-8"));
    // A one-year cache lifetime on the stored object.
    EXPECT_EQ(object.headers.value("Cache-Control"), QStringLiteral("max-age=31536000"));
    EXPECT_EQ(object.headers.value("x-amz-meta-is-landingpage"), QStringLiteral("0"));
    EXPECT_EQ(object.headers.value("x-amz-meta-account"), QStringLiteral("7"));
    const QByteArray tags = tagsOf(prefix + name);
    EXPECT_TRUE(tags.contains("<Value>7d</Value>")) << tags.toStdString();
    // An upload with no stored keys makes one status request and one key fetch.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::status).size(), 1);
    EXPECT_EQ(api().requestsTo(FakeCloudApi::uploadKeys).size(), 1);
}

TEST_F(QVFWCloudTransportTest, UploadsThePageFirstAndTheFileInsideItsFolder)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // Landing pages stay on for this scope only.
    const LandingPagesOn pages;
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("paged.txt"), "file under a page"));

    ASSERT_FALSE(record.isEmpty()) << alertText();
    const QString folder = record.value(CoreStrings::landingPageFolder).toString();
    const QString name = record.value(UploadStrings::uploadedTo).toString();
    ASSERT_FALSE(folder.isEmpty());
    const QString link = "https://files.example/u/7/" + folder;
    // The link points at the page's folder, while the direct link points at the file inside it.
    EXPECT_EQ(record.value(UploadStrings::url).toString(), link);
    EXPECT_EQ(record.value(UploadStrings::directUrl).toString(), link + "/" + name);

    const HttpResponse page = fetchObject(prefix + folder);
    EXPECT_EQ(page.headers.value("Content-Type"), QStringLiteral("text/html; charset=utf-8"));
    EXPECT_EQ(page.headers.value("x-amz-meta-is-landingpage"), QStringLiteral("1"));
    // The page must hold the direct link followed by "|" and, somewhere, "|" followed by the page
    // link.
    EXPECT_TRUE(page.body.contains((link + "/" + name + "|").toUtf8())) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains(("|" + link).toUtf8())) << page.body.toStdString();
    const HttpResponse file = fetchObject(prefix + folder + "/" + name);
    EXPECT_EQ(file.body, "file under a page");
    EXPECT_EQ(file.headers.value("x-amz-meta-is-landingpage"), QStringLiteral("0"));
    // Both the page and the file get the expiry tag.
    for (const QString &key : {prefix + folder, prefix + folder + "/" + name}) {
        const QByteArray tags = tagsOf(key);
        EXPECT_TRUE(tags.contains("<Value>7d</Value>")) << tags.toStdString();
    }
}

TEST_F(QVFWCloudTransportTest, ACustomDomainWithoutSslLinksOverHttpAtItsRoot)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // With a custom domain and no SSL, the link is http and has no "u/7/" account path.
    api().setReply(FakeCloudApi::status, statusReply({{"customDomain", true}, {"ssl", false}}));
    const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("own.txt")));
    ASSERT_FALSE(record.isEmpty()) << alertText();
    EXPECT_EQ(record.value(UploadStrings::url).toString(),
              "http://files.example/" + record.value(UploadStrings::uploadedTo).toString());
}

TEST_F(QVFWCloudTransportTest, KeysAreFetchedOnlyWhenMissingOrExpired)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const struct
    {
        const char *what;
        int validForSeconds;
        int fetches;
    } cases[] = {{"valid keys", 3600, 0}, {"expired keys", -1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storeValidKeys();
        QVariantMap connection = storedConnection();
        // The validity is set against the real clock, since the test does not pin it.
        connection.insert("aws_validity", QDateTime::currentDateTimeUtc().addSecs(c.validForSeconds));
        saveConnections({connection});
        // Clears the log so the count covers only this case; this also drops the set replies, so
        // both are set again.
        api().reset();
        api().setReply(FakeCloudApi::status, statusReply());
        api().setReply(FakeCloudApi::uploadKeys, keysReply());
        EXPECT_FALSE(uploadAndWait(writeFile(QStringLiteral("again.txt"))).isEmpty()) << alertText();
        EXPECT_EQ(api().requestsTo(FakeCloudApi::uploadKeys).size(), c.fetches);
    }
}

TEST_F(QVFWCloudTransportTest, KeysThatCannotBeUsedEndTheUploadBeforeAnyTransfer)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const QString neverAlert = QStringLiteral("Ferrywing failed to obtain upload credentials from Ferrywing Cloud.");
    const QString neverText = QStringLiteral(
        "This should never happen. Please check out the log files and consult Ferrywing support. Thanks.");
    const QString statusTitle = QStringLiteral("Unable to upload to Ferrywing Cloud.");
    const struct
    {
        const char *what;
        QByteArray route;
        FakeCloudApi::Reply reply;
        AlertRequest alert;
    } cases[] = {
        {"no session token", FakeCloudApi::uploadKeys, keysReply("3600", {{"aws_session_token", ""}}),
         {neverAlert, neverText}},
        {"a validity in the past", FakeCloudApi::uploadKeys, keysReply("-60"), {neverAlert, neverText}},
        {"no validity", FakeCloudApi::uploadKeys, keysReply({}), {neverAlert, neverText}},
        {"keys refused", FakeCloudApi::uploadKeys, {403, R"({"message":"Your plan has ended"})"},
         {statusTitle, "Ferrywing could not fetch upload credentials from Ferrywing Cloud. Last error message "
                       "received: Your plan has ended"}},
        {"signed out by the service", FakeCloudApi::status, {401, R"({"message":"Please sign in again."})"},
         {statusTitle, "The file could not be uploaded to Ferrywing Cloud: Please sign in again."}},
        {"status answered with HTML", FakeCloudApi::status, {500, "<html>Internal error</html>"},
         {statusTitle, "The file could not be uploaded to Ferrywing Cloud: Request failed: fake (500)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection without keys, so each case goes through the status request and the
        // key fetch again.
        useConnection(cloudConnection());
        clearAlerts();
        api().replyNextWith(c.route, c.reply);
        const QString path = writeFile(QStringLiteral("never.txt"));
        EXPECT_TRUE(uploadAndWait(path).isEmpty());
        ASSERT_EQ(alerts().size(), 1) << alertText();
        EXPECT_EQ(alerts().first().message, c.alert.message);
        EXPECT_EQ(alerts().first().informativeText, c.alert.informativeText);
        // A 404 from s3rver shows that no transfer took place.
        EXPECT_EQ(fetchObject(prefix + QStringLiteral("never.txt")).statusCode, 404);
    }
}

TEST_F(QVFWCloudTransportTest, ARefusedTransferForgetsTheKeysSoTheNextUploadFetchesNewOnes)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // s3rver rejects the signature made with this secret.
    api().replyNextWith(FakeCloudApi::uploadKeys, keysReply("3600", {{"aws_secret_access_key", "wrong-secret"}}));
    EXPECT_TRUE(uploadAndWait(writeFile(QStringLiteral("refused.txt"))).isEmpty());
    ASSERT_EQ(alerts().size(), 1) << alertText();
    EXPECT_EQ(alerts().first().message, QStringLiteral("Unable to upload file to Ferrywing Cloud"));
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("Ferrywing was unable to authenticate with Ferrywing Cloud. Please check the log files "
                             "and report this to the support staff. Thanks!"));
    // After the refusal, both secrets are gone from the keychain.
    EXPECT_EQ(keychainItem(FWCloudConnector::sessionTokenKind), QString());
    EXPECT_EQ(keychainItem(FWCloudConnector::secretKeyKind), QString());

    clearAlerts();
    EXPECT_FALSE(uploadAndWait(writeFile(QStringLiteral("retried.txt"))).isEmpty()) << alertText();
    // The log was not reset, so the count covers both uploads: one fetch each.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::uploadKeys).size(), 2);
}

TEST_F(QVFWCloudTransportTest, DeletesThroughTheApi)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const QString deleted = QStringLiteral("The shared file has been successfully deleted from Ferrywing Cloud.");
    const struct
    {
        const char *what;
        bool validKeys;
        QVariantMap record;
        QList<QByteArray> sent;
    } cases[] = {
        {"valid keys: the delete alone", true, historyRecord({}), {"DELETE file=u/7/shot.png"}},
        {"no keys: fetched first", false, historyRecord({}), {"POST ", "DELETE file=u/7/shot.png"}},
        {"a landing page: the folder, then the file in it", true,
         historyRecord({{CoreStrings::landingPageFolder, QStringLiteral("shot")}}),
         {"DELETE file=u/7/shot", "DELETE file=u/7/shot/shot.png"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.validKeys)
            storeValidKeys();
        else
            useConnection(cloudConnection({{"fwcloud_s3_path", prefix}}));
        api().reset();
        api().setReply(FakeCloudApi::uploadKeys, keysReply());
        clearPosted();
        // deleteFromServer reports success as true.
        EXPECT_EQ(deleteFromServer(c.record), true) << alertText();
        QList<QByteArray> sent;
        for (const FakeCloudApi::Request &request : api().requests())
            sent << request.method + " " + request.query;
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(lastStatusText(), QStringLiteral("Successfully deleted!"));
        ASSERT_FALSE(delivered().isEmpty());
        EXPECT_EQ(delivered().last().text, deleted);
    }
}

TEST_F(QVFWCloudTransportTest, DeleteFailuresAreShownAndKeepTheEntry)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    // The service message "m" is carried into the alert text.
    api().replyNextWith(FakeCloudApi::file, {500, R"({"message":"m"})"});
    EXPECT_EQ(deleteFromServer(historyRecord({})), false);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, QStringLiteral("An error occurred!"));
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("The shared file could not be deleted from Ferrywing Cloud: m"));

    clearAlerts();
    setOnline(false);
    // Offline, no request reaches the fake, so the count stays the same.
    const qsizetype sentBefore = api().requests().size();
    EXPECT_EQ(deleteFromServer(historyRecord({})), false);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("Ferrywing requires a working Internet connection to delete files from Ferrywing Cloud."));
    EXPECT_EQ(api().requests().size(), sentBefore);
}

}  // namespace
