// What the Google Drive client and transport add of their own: the application folder and its identifier in the
// connection store, the shared file and its type, token refresh, retries, the failure sentences, deletes that find
// the file first, and what happens without a sign-in.
#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/googledrive/GoogleDriveToken.h"
#include "connectors/googledrive/QVGoogleDriveTransport.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "tests/connectors/ConnectorFixture.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadJob.h"
#include "upload/UploadStrings.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QSysInfo>

namespace {

using Client = GoogleDriveClient;

// Sentences the client shows for each failed step, compared verbatim by the tests below.
const QString folderFailed = QStringLiteral("Ferrywing was unable to create the Ferrywing folder in Google Drive.");
const QString uploadFailed = QStringLiteral(
    "Ferrywing was unable to upload the file to Google Drive. Are you still logged in to Google Drive?");
const QString permissionFailed = QStringLiteral("Ferrywing was unable to set public permissions to the uploaded "
                                                "file. Please contact support if this keeps happening.");

// Each test starts with the drive connection signed in whenever the peers are available; otherwise
// each test stops at SKIP_WITHOUT_PEERS.
class GoogleDriveTest : public ConnectorFixture
{
protected:
    void SetUp() override
    {
        ConnectorFixture::SetUp();
        if (hasPeers())
            useConnection(driveConnection(), driveSignIn());
    }

    static QString key() { return QString::fromLatin1(driveKey); }
    // Adds the connection key to the stored fields, overwriting any value already there, before
    // they are handed to a client.
    static QVariantMap storedConnection()
    {
        QVariantMap connection = host().connectionStore().getConnectionWithKey(key());
        connection.insert(CoreStrings::key, key());
        return connection;
    }
    // The folder id the client wrote back into the connection store; empty before any upload has
    // made a folder.
    static QString storedFolder() { return storedConnection().value(Client::folderField).toString(); }

    // Passing the store lets the client save a folder id it has just made; the file is uploaded
    // under its own file name.
    Client::UploadResult uploadWithClient(const QString &path)
    {
        Client client(storedConnection(), &host().connectionStore());
        return client.uploadFileAtPath(path, QFileInfo(path).fileName(), {});
    }
};

TEST_F(GoogleDriveTest, FirstUploadMakesTheFolderStoresItAndSharesTheFileInIt)
{
    SKIP_WITHOUT_PEERS();
    // Written with known content so sharedContent can check the bytes Drive received.
    const Client::UploadResult result = uploadWithClient(writeFile(QStringLiteral("first.txt"), "first"));

    ASSERT_FALSE(result.error) << result.error->description.toStdString();
    const QString folderId = storedFolder();
    ASSERT_FALSE(folderId.isEmpty());
    const FakeGoogleDrive::File folder = drive().file(folderId);
    // The folder name ends with this machine's host name.
    EXPECT_EQ(folder.name, QStringLiteral("Ferrywing for Linux @ ") + QSysInfo::machineHostName());
    EXPECT_EQ(folder.mimeType, QStringLiteral("application/vnd.google-apps.folder"));
    const FakeGoogleDrive::File file = drive().fileNamed(QStringLiteral("first.txt"));
    EXPECT_EQ(file.parents, QStringList{folderId});
    EXPECT_EQ(result.fileId, file.id);
    // The link is built from the Drive file id, and the direct link is the same address.
    EXPECT_EQ(result.link, QStringLiteral("https://drive.google.com/open?id=") + file.id);
    EXPECT_EQ(result.directLink, result.link);
    // Only non-null when an "anyone" permission was added, so this checks the sharing as well as
    // the content.
    EXPECT_EQ(drive().sharedContent(file.id), QByteArray("first"));
}

TEST_F(GoogleDriveTest, DeletedFolderIsMadeAgainAndReplacedInTheStore)
{
    SKIP_WITHOUT_PEERS();
    ASSERT_FALSE(uploadWithClient(writeFile(QStringLiteral("before.txt"))).error);
    const QString first = storedFolder();
    // A second upload must reuse the stored folder rather than make another one.
    ASSERT_FALSE(uploadWithClient(writeFile(QStringLiteral("kept-folder.txt"))).error);
    EXPECT_EQ(storedFolder(), first);

    // With the folder gone, the fake answers a session naming it as parent with 404; the test
    // expects a new folder, stored in its place.
    drive().removeFile(first);
    const Client::UploadResult result = uploadWithClient(writeFile(QStringLiteral("after.txt")));

    ASSERT_FALSE(result.error) << result.error->description.toStdString();
    EXPECT_NE(storedFolder(), first);
    EXPECT_EQ(drive().fileNamed(QStringLiteral("after.txt")).parents, QStringList{storedFolder()});
}

TEST_F(GoogleDriveTest, FileTypeComesFromTheExtension)
{
    SKIP_WITHOUT_PEERS();
    // An unknown or missing extension falls back to "binary/octet-stream". The fake records the
    // type from X-Upload-Content-Type.
    const QList<QPair<QString, QString>> cases{{QStringLiteral("x.unknownext"), QStringLiteral("binary/octet-stream")},
                                               {QStringLiteral("no-extension"), QStringLiteral("binary/octet-stream")},
                                               {QStringLiteral("picture.png"), QStringLiteral("image/png")},
                                               {QStringLiteral("note.txt"), QStringLiteral("text/plain")}};
    for (const auto &[name, type] : cases) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(uploadWithClient(writeFile(name)).error);
        EXPECT_EQ(drive().fileNamed(name).mimeType, type);
    }
}

TEST_F(GoogleDriveTest, ExpiredAccessTokenIsRefreshedAndKept)
{
    SKIP_WITHOUT_PEERS();
    const QString before = GoogleDriveToken::read(key())->accessToken;
    // Clears only the access tokens; the refresh token still works, so the first Drive call gets
    // 401 and the refresh grant must follow.
    drive().expireAccessTokens();

    const Client::UploadResult result = uploadWithClient(writeFile(QStringLiteral("refreshed.txt")));

    ASSERT_FALSE(result.error) << result.error->description.toStdString();
    const std::optional<GoogleDriveToken> after = GoogleDriveToken::read(key());
    ASSERT_TRUE(after);
    // The refreshed access token must have been written back to the token store, with the
    // account's address kept.
    EXPECT_NE(after->accessToken, before);
    EXPECT_EQ(after->email, FakeGoogleDrive::email);
    // At least one refresh request has to have reached the token endpoint.
    EXPECT_FALSE(drive().requestsTo("POST", "/token").isEmpty());
}

// Each step's refusal ends the upload with its own sentence; a refusal that passes is sent again.
TEST_F(GoogleDriveTest, RefusalsEndTheUploadWithTheirStepsSentence)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        const char *what;
        QByteArray request;
        int status;
        int times;
        QString text;  // empty: the upload succeeds
    };
    // The trailing slash in "POST /drive/v3/files/" matches only permission calls, not folder
    // creation. A single 503 must be absorbed by a retry, while three in a row exhaust the retries
    // and fail the upload.
    const QList<Case> cases{
        {"folder refused", "POST /drive/v3/files", 403, 1, folderFailed},
        {"session refused", "POST /upload/drive/v3/files", 403, 1, uploadFailed},
        {"content refused", "PUT /upload/drive/v3/files", 403, 1, uploadFailed},
        {"permission refused", "POST /drive/v3/files/", 403, 1, permissionFailed},
        {"service unavailable once", "POST /upload/drive/v3/files", 503, 1, {}},
        {"content lost once", "PUT /upload/drive/v3/files", 503, 1, {}},
        {"service unavailable throughout", "POST /upload/drive/v3/files", 503, 3, uploadFailed},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection each time, so the folder step runs first.
        useConnection(driveConnection(), driveSignIn());
        const QString name = QStringLiteral("refusal-%1.txt").arg(++n);
        // Injected before the upload, so the first matching requests of this upload receive the
        // fault.
        drive().failNext(c.request, c.status, R"({"error":{"code":1,"message":"injected"}})", c.times);

        const Client::UploadResult result = uploadWithClient(writeFile(name));

        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.error.has_value(), !c.text.isEmpty());
        // A link is expected exactly when the upload succeeded.
        EXPECT_TRUE(result.link.isEmpty() == !c.text.isEmpty());
        // A refused permission leaves the file in Drive, shared with nobody.
        if (c.text == permissionFailed) {
            EXPECT_FALSE(drive().fileNamed(name).id.isEmpty());
            // A null result means no "anyone" permission was ever added to the file.
            EXPECT_TRUE(drive().sharedContent(drive().fileNamed(name).id).isNull());
        }
    }
}

TEST_F(GoogleDriveTest, DeleteFindsTheFileFirstAndLeavesAMissingOneAlone)
{
    SKIP_WITHOUT_PEERS();
    const Client::UploadResult uploaded = uploadWithClient(writeFile(QStringLiteral("gone-soon.txt")));
    ASSERT_FALSE(uploaded.error);
    // Deleting needs no connection store, so the client is built without one.
    Client client(storedConnection());

    EXPECT_FALSE(client.deleteFileWithIdentifier(uploaded.fileId).error);
    EXPECT_TRUE(drive().fileNamed(QStringLiteral("gone-soon.txt")).id.isEmpty());
    // Baseline count of DELETE requests, used to show the second attempt sends none.
    const qsizetype deletes = drive().requestsTo("DELETE", "/drive/v3/files/").size();

    // The file is gone now; the client's lookup fails, and no further DELETE may be sent.
    const Client::DeleteResult missing = client.deleteFileWithIdentifier(uploaded.fileId);
    EXPECT_TRUE(missing.error);
    EXPECT_EQ(missing.text, QStringLiteral("Ferrywing was unable to find the given file at Google Drive."));
    EXPECT_EQ(drive().requestsTo("DELETE", "/drive/v3/files/").size(), deletes);
}

// The history's delete of a file that is gone shows the fixed text, and the row stays.
TEST_F(GoogleDriveTest, EngineDeleteOfAMissingFileShowsTheFixedText)
{
    SKIP_WITHOUT_PEERS();
    std::optional<bool> deleted;
    // An id the fake never issued, so the lookup before deleting fails.
    TestAndDeleteFrame::deleteUpload({QStringLiteral("never-there")}, key(),
                                     [&deleted](bool confirmed) { deleted = confirmed; });
    // The alert and the callback arrive separately, so each is awaited.
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    ASSERT_TRUE(waitFor([&deleted] { return deleted.has_value(); }));

    EXPECT_EQ(alerts().first().message, QStringLiteral("An error occurred!"));
    EXPECT_EQ(alerts().first().informativeText, QStringLiteral("The shared file could not be deleted from Google Drive."));
    // A false confirmation means the history row is kept.
    EXPECT_FALSE(*deleted);
}

TEST_F(GoogleDriveTest, WithoutSignInNothingIsSentAndTheUserIsTold)
{
    SKIP_WITHOUT_PEERS();
    saveConnections({driveConnection()});
    // Removing the token leaves the connection saved but without a sign-in.
    GoogleDriveToken::remove(key());
    // Baseline request count; the test ends by showing that nothing reached the fake.
    const qsizetype before = drive().requests().size();

    Client client(storedConnection());
    EXPECT_FALSE(client.isSignedIn());
    EXPECT_TRUE(client.signedInUsername().isEmpty());
    const Client::UploadResult upload =
        client.uploadFileAtPath(writeFile(QStringLiteral("unsigned.txt")), QStringLiteral("unsigned.txt"), {});
    // Without a sign-in the upload fails at its first step, folder creation, with that step's
    // sentence.
    EXPECT_EQ(upload.text, folderFailed);

    TestAndDeleteFrame::deleteUpload({QStringLiteral("some-file")}, key());
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    // Lets alerts posted to the main thread arrive before they are read.
    flushMainThread();
    EXPECT_EQ(alerts().first().message, QStringLiteral("You are no longer signed into Google Drive."));
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("It seems that you are no longer signed in to Google Drive. Please go to the connection "
                             "preferences and sign in again."));
    EXPECT_EQ(drive().requests().size(), before);
}

// Drive shares files through its own pages: a landing page is never made, and the file has the prepared name.
TEST_F(GoogleDriveTest, LandingPageSettingUploadsOnlyTheFile)
{
    SKIP_WITHOUT_PEERS();
    const std::shared_ptr<UploadJob> job =
        landingPageJob(GoogleDriveFields::type, key(), writeFile(QStringLiteral("page-less.txt"), "alone"));
    const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(GoogleDriveFields::type);
    Dispatch::global(Dispatch::Priority::Low, [job, transport] { transport->upload(job); });
    // Also stops waiting on an alert, so a failed upload ends the wait early instead of timing
    // out.
    ASSERT_TRUE(waitFor([this] { return !uploadRecord().isEmpty() || !alerts().isEmpty(); }));
    flushMainThread();

    const QVariantMap record = uploadRecord();
    ASSERT_FALSE(record.isEmpty());
    const FakeGoogleDrive::File file = drive().fileNamed(QStringLiteral("page-less.txt"));
    EXPECT_EQ(record.value(UploadStrings::url).toString(), QStringLiteral("https://drive.google.com/open?id=") + file.id);
    EXPECT_EQ(record.value(UploadStrings::directUrl), record.value(UploadStrings::url));
    EXPECT_EQ(record.value(QVGoogleDriveTransport::fileIdKey).toString(), file.id);
    EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), QStringLiteral("page-less.txt"));
    // No landing page was uploaded next to the file.
    EXPECT_TRUE(drive().fileNamed(QStringLiteral("index.html")).id.isEmpty());
    EXPECT_EQ(drive().sharedContent(file.id), QByteArray("alone"));
}

// A file handed in through the share path is sent from where it lies; Drive must still get the prepared (here
// random) name, the one the record keeps, never the user's own.
TEST_F(GoogleDriveTest, SharedFileIsUploadedUnderItsPreparedName)
{
    SKIP_WITHOUT_PEERS();
    const QString path = writeFile(QStringLiteral("Salary review 2027.txt"), "private");
    UploadValues values;
    values.connection = storedConnection();
    values.connectionKey = key();
    values.connectionType = GoogleDriveFields::type;
    values.uploadFile = path;
    values.itemPath = path;
    values.originalFilename = QFileInfo(path).fileName();
    // The remote name and extension form the name Drive receives: "k3Xq9TzA" and "txt" give
    // "k3Xq9TzA.txt".
    values.remoteName = QStringLiteral("k3Xq9TzA");
    values.extension = QStringLiteral("txt");
    values.shared = true;
    const auto job = std::make_shared<UploadJob>(UploadEngine::create(), values);
    const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(GoogleDriveFields::type);
    Dispatch::global(Dispatch::Priority::Low, [job, transport] { transport->upload(job); });
    ASSERT_TRUE(waitFor([this] { return !uploadRecord().isEmpty() || !alerts().isEmpty(); }));
    flushMainThread();

    const QVariantMap record = uploadRecord();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), QStringLiteral("k3Xq9TzA.txt"));
    const FakeGoogleDrive::File file = drive().fileNamed(QStringLiteral("k3Xq9TzA.txt"));
    EXPECT_EQ(record.value(QVGoogleDriveTransport::fileIdKey).toString(), file.id);
    EXPECT_EQ(file.content, QByteArray("private"));
    // The user's own file name must never reach Drive.
    EXPECT_TRUE(drive().fileNamed(QStringLiteral("Salary review 2027.txt")).id.isEmpty());
}

// Drive shows an uploaded picture in its own viewer: the test sends the test image, not the page.
TEST_F(GoogleDriveTest, ConnectionTestUploadsTheTestImage)
{
    SKIP_WITHOUT_PEERS();
    const QVariantMap last = testConnectionAndWait(key());
    EXPECT_TRUE(last.value(UploadStrings::success).toBool());
    // The connection test uploads under this fixed name.
    const FakeGoogleDrive::File file = drive().fileNamed(QStringLiteral("test-connection.png"));
    ASSERT_FALSE(file.id.isEmpty());
    EXPECT_EQ(file.mimeType, QStringLiteral("image/png"));
    // The uploaded bytes must decode as a PNG image, not just be labelled as one.
    EXPECT_FALSE(QImage::fromData(file.content, "PNG").isNull());
}

}
