/*
 * End-to-end tests of the upload engine through the fake transport: staging, naming, conversion,
 * the history record posted with uploadEnd, the copied link, notifications, progress, failures,
 * retries and aborts. Each test starts an upload with the fixture's upload() and waitUntilDone(),
 * then reads what the transport received, the alerts shown and the notifications posted.
 * expectClosed() is the common final check: application support holds only the listed entries, the
 * isUploading flag is off and no upload is in progress. Tests with several cases reset the fixture
 * with TearDown and SetUp before each case.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/security/Crypto.h"
#include "platform/files/FileLocations.h"
#include "platform/base/NotificationCenter.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/upload/EngineFixture.h"
#include "tests/support/upload/LandingPagesOn.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

// Hex SHA-256 digest of the file, the form in which the record's fileHash is compared.
QString sha256(const QString &path)
{
    return QString::fromLatin1(Crypto::fileDigest(Crypto::Algorithm::Sha256, path)->toHex());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The form of staging-folder names and record identifiers: exactly 32 letters or digits, anchored
// at both ends.
const QRegularExpression randomName(QStringLiteral("^[A-Za-z0-9]{32}$"));

class UploadFlowTest : public EngineFixture
{
protected:
    // Fails the test unless exactly one uploadEnd was posted, and returns that notification's
    // userInfo, the history record. With none posted, it returns an empty map.
    QVariantMap onlyRecord() const
    {
        const QList<PostedNotification> ends = posted(CoreStrings::uploadEnd);
        EXPECT_EQ(ends.size(), 1);
        return ends.value(0).userInfo;
    }

    // Every path ends with nothing of the upload left in the application-support folder but its thumbnail.
    void expectClosed(const QStringList &leftInApplicationSupport = {}) const
    {
        EXPECT_EQ(applicationSupportEntries(), leftInApplicationSupport);
        EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
        EXPECT_TRUE(host().uploadInProgress().isEmpty());
    }
};

}

TEST_F(UploadFlowTest, ImageUploadAnnouncesRecordCopiesLinkAndLeavesOnlyTheThumbnail)
{
    // At 1000×500, the image yields a 460×230 thumbnail, checked at the end.
    const QString image = writeImage("Holiday photo.png", QSize(1000, 500));
    // The history is written on "uploadEnd": the link must not wait for it.
    QString copiedWhenRecorded;
    const NotificationCenter::Observer recording = NotificationCenter::defaultCenter().addObserver(
        CoreStrings::uploadEnd, [&](const Notification &) { copiedWhenRecorded = Pasteboard::string(); });
    waitUntilDone(upload(image));

    const QVariantMap record = onlyRecord();
    // The space in "Holiday photo.png" becomes a hyphen in the remote name and the link, while
    // originalFilename keeps the space.
    const QString link = "https://files.example/Holiday-photo.png";
    EXPECT_EQ(copiedWhenRecorded, link);
    // The identifier is random, so it is read from the record and reused in the expected map and
    // the thumbnail name.
    const QString identifier = record.value("identifier").toString();
    const QVariantMap expected{
        {"url", link},
        {"directUrl", link},
        {"originalFilename", "Holiday photo.png"},
        {"uploadType", "fake"},
        {"uploadedTo", "/remote/Holiday-photo.png"},
        {"connection", fakeKey},
        {"identifier", identifier},
        {"isDirectory", false},
        {"isImage", true},
        {"fileHash", sha256(image)},
        {"shortener", false},
        {"localUrl", transport().staged().path},
    };
    // The copy that was sent, in the upload's own staging folder.
    const QStringList staged =
        transport().staged().path.mid(FileLocations::applicationSupportDirectory().size()).split('/');
    EXPECT_TRUE(randomName.match(staged.value(0)).hasMatch()) << staged.join('/').toStdString();
    EXPECT_EQ(staged.mid(1), QStringList{"Holiday-photo.png"});
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(randomName.match(identifier).hasMatch()) << identifier.toStdString();
    // The record is announced on the main thread.
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).first().onMainThread);
    EXPECT_EQ(transport().sentBytes(), contents(image));

    const QStringList names = postedNames();
    const qsizetype end = names.indexOf(CoreStrings::uploadEnd);
    // The upload starts before the progress is reset. The status icon is set to success
    // immediately after uploadEnd.
    EXPECT_LT(names.indexOf(CoreStrings::uploadStart), names.indexOf(UploadStrings::resetUploadPercentage));
    EXPECT_EQ(names.value(end + 1), CoreStrings::setStatusMenubarIcon);
    EXPECT_EQ(posted(CoreStrings::setStatusMenubarIcon).last().userInfo.value("iconName"), "menu-success");
    EXPECT_EQ(Pasteboard::string(), link);

    const QString thumbnailName = identifier + "-medium.png";
    const QImage thumbnail(FileLocations::applicationSupportDirectory() + thumbnailName);
    EXPECT_EQ(thumbnail.size(), QSize(460, 230));
    EXPECT_TRUE(QFile::exists(image));
    // The thumbnail is the only entry left. The item itself is never moved or removed.
    expectClosed({thumbnailName});
}

TEST_F(UploadFlowTest, CopiedLinkAndNotificationsFollowTheSettings)
{
    struct Case
    {
        const char *what;
        bool appendHash;
        bool copyEarly;
        bool notificationsOff;
        bool hashInLink;
        QList<DeliveredNotification> notifications;
    };
    // The success is told by the handler of "uploadEnd", with the rest of its queue.
    const DeliveredNotification early{"URL copied to clipboard", "The upload is still running..."};
    // The last case sets every switch: the hash still reaches the link, but the early notification
    // is suppressed.
    const QList<Case> cases = {
        {"plain", false, false, false, false, {}},
        {"hash appended", true, false, false, true, {}},
        {"copied early too", false, true, false, false, {early}},
        {"notifications off", true, true, true, true, {}},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        UserDefaults::standard().setObject(UploadSettings::appendFilehash.key, c.appendHash);
        SecureDefaults::shared().setValue(UploadSettings::copyBeforeComplete, c.copyEarly);
        // Storing true here turns notifications off, which is why the last case expects none even
        // though it copies early.
        SecureDefaults::shared().setValue(CoreSettings::notifications, c.notificationsOff);
        const QString file = writeFile("notes.txt", "abc");
        // The digest of the file's three bytes "abc" in hex, appended to the link after "#" when
        // the setting is on.
        const QString hash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

        waitUntilDone(upload(file));

        const QString link = "https://files.example/notes.txt";
        EXPECT_EQ(Pasteboard::string(), c.hashInLink ? link + "#" + hash : link) << c.what;
        EXPECT_EQ(delivered(), c.notifications) << c.what;
        // The hash reaches the record whatever the setting says.
        EXPECT_EQ(onlyRecord().value("fileHash").toString(), hash) << c.what;
        expectClosed();
    }
}

// A naming mode outside 0 to 4 (from an imported or edited preferences file) keeps the name, as the pane shows it:
// a landing-page upload then names its file as mode 0 does, and a name with nothing usable in it gets a random one.
TEST_F(UploadFlowTest, UnknownNamingModeNamesLandingPageUploadsLikeKeepingTheName)
{
    // A replacement name is exactly 10 letters or digits.
    const QRegularExpression replacedName(QStringLiteral("^[A-Za-z0-9]{10}$"));
    // Keep, plus 7 and -1, which lie on either side of the valid range.
    for (const qint64 mode : {qint64(RemoteNaming::Keep), qint64(7), qint64(-1)}) {
        TearDown();
        SetUp();
        // Keeps landing pages switched on for as long as this object lives, which here is one loop
        // iteration.
        const LandingPagesOn landingPages;
        SecureDefaults::shared().setValue(UploadSettings::randomizeFilenames, mode);

        // "..png" leaves nothing usable to keep, so every mode must fall back to a replacement
        // name.
        waitUntilDone(upload(writeFile("..png", "x")));

        ASSERT_EQ(transport().jobs().size(), 1) << mode;
        const UploadValues values = transport().jobs().first();
        EXPECT_TRUE(values.landingPage) << mode;
        EXPECT_TRUE(replacedName.match(values.remoteName).hasMatch())
            << mode << ": " << values.remoteName.toStdString();
    }
}

TEST_F(UploadFlowTest, FolderIsZippedSentAndItsArchiveRemoved)
{
    writeFile("photos/a.txt", "first");
    writeFile("photos/nested/b.txt", "second");
    const QString secret = writeFile("outside/secret.txt", "outside the folder");
    // A link inside the folder that points to a file outside it. Its target's bytes must not end
    // up in the archive.
    QFile::link(secret, m_items.filePath("photos/link"));

    waitUntilDone(upload(m_items.filePath("photos")));

    ASSERT_EQ(transport().jobs().size(), 1);
    const UploadValues values = transport().jobs().first();
    const QString applicationSupport = FileLocations::applicationSupportDirectory();
    // The archive lies in its own staging folder: a 32-character folder name, then photos.zip.
    const QStringList archivePath = values.uploadFile.mid(applicationSupport.size()).split('/');
    ASSERT_EQ(archivePath.size(), 2);
    EXPECT_TRUE(randomName.match(archivePath[0]).hasMatch());
    EXPECT_EQ(archivePath[1], "photos.zip");
    EXPECT_EQ(values.extension, "zip");
    EXPECT_TRUE(values.isDirectory);
    EXPECT_EQ(values.itemPath, m_items.filePath("photos"));
    EXPECT_FALSE(transport().sentBytes().contains("outside the folder"));

    const QVariantMap record = onlyRecord();
    EXPECT_EQ(record.value("isDirectory"), true);
    EXPECT_EQ(record.value("isImage"), false);
    // No hash is recorded for a folder upload.
    EXPECT_FALSE(record.contains("fileHash"));
    EXPECT_EQ(record.value("uploadedTo"), "/remote/photos.zip");
    // An empty listing shows that the archive and its staging folder are gone.
    expectClosed();
}

// When switched on, Markdown is sent as an HTML page under an .html name with raw script tags
// dropped. When off, the file is sent as it is.
TEST_F(UploadFlowTest, MarkdownIsSentAsPageWhenSwitchedOn)
{
    struct Case
    {
        bool markdown;
        QString remoteFile;
        QByteArray sentStart;
    };
    const QList<Case> cases = {
        {true, "notes.html", "<html><head><meta charset=\"utf-8\"></head><body>\n<h1>Title</h1>"},
        {false, "notes.md", "# Title"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        SecureDefaults::shared().setValue(UploadSettings::markdown, c.markdown);
        waitUntilDone(upload(writeFile("notes.md", "# Title\n\n<script>alert(1)</script>\n")));

        ASSERT_EQ(transport().jobs().size(), 1);
        EXPECT_EQ(transport().jobs().first().remoteFileName(), c.remoteFile);
        EXPECT_EQ(transport().jobs().first().converted, c.markdown);
        EXPECT_TRUE(transport().sentBytes().startsWith(c.sentStart)) << transport().sentBytes().toStdString();
        // The script tag survives only when the file is sent unconverted.
        EXPECT_EQ(transport().sentBytes().contains("<script>"), !c.markdown);
        expectClosed();
    }
}

// A name without an extension gains no dot.
TEST_F(UploadFlowTest, AFileWithoutExtensionKeepsItsName)
{
    // The remote name and the record's uploadedTo both keep the bare name.
    waitUntilDone(upload(writeFile("README", "read me\n")));
    ASSERT_EQ(transport().jobs().size(), 1);
    EXPECT_EQ(transport().jobs().first().remoteFileName(), "README");
    EXPECT_EQ(onlyRecord().value("uploadedTo"), "/remote/README");
}

// The same missing item gets a different alert when the engine is set up as a screen recording.
TEST_F(UploadFlowTest, MissingItemStopsWithItsAlert)
{
    struct Case
    {
        bool recording;
        QString message;
        QString informative;
    };
    const QList<Case> cases = {
        {false, "Upload failed because the file does not exist anymore",
         "Make sure Ferrywing is allowed to read the file to be uploaded."},
        {true, "Ferrywing was unable to convert the screen recording to a GIF",
         "Please make sure you followed the steps in the User Guide, and FFmpeg is installed."},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        // The callback sets up the engine before it starts, here marking the item as a recording.
        waitUntilDone(upload(m_items.filePath("gone.gif"), QString::fromLatin1(fakeKey),
                             [&](UploadEngine &engine) { engine.setRecording(c.recording); }));
        ASSERT_EQ(alerts().size(), 1);

        EXPECT_EQ(alerts().first().message, c.message);
        EXPECT_EQ(alerts().first().informativeText, c.informative);
        EXPECT_EQ(posted(CoreStrings::setStatusMenubarIcon).value(0).userInfo.value("iconName"), "menu-error");
        // The transport is never reached when the item is missing.
        EXPECT_EQ(transport().calls(), 0);
        expectClosed();
    }
}

TEST_F(UploadFlowTest, FailedTransferIsKeptOnceForRetry)
{
    transport().reset(FakeTransport::Outcome::Fail);
    writeFile("photos/a.txt");
    const QString folder = m_items.filePath("photos");
    // Two failed attempts with the same folder and connection.
    for (int attempt = 1; attempt <= 2; ++attempt)
        waitUntilDone(upload(folder));

    const QVariantList expected{QVariantMap{{"path", folder}, {"connectionId", fakeKey}}};
    // Only one retry entry is kept, holding the item's path and its connection key.
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::aborted.key), expected);
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    // Each attempt shows its own alert.
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().first().message, "Unable to upload file to server.");
    EXPECT_EQ(posted(CoreStrings::setStatusMenubarIcon).value(0).userInfo.value("iconName"), "menu-error");
    expectClosed();
}

// While other files wait, a failed transfer's alert names its file: it may come long after the file was handed over.
TEST_F(UploadFlowTest, AFailedTransferIsNamedInItsAlertWhileOtherFilesWait)
{
    struct Case
    {
        QVariantList queue;
        QString informative;
    };
    // With an empty queue, the alert gives only the error. With a file waiting, it also names the
    // failed file.
    const QList<Case> cases = {
        {{}, "Last error message received: refused"},
        {{"/waiting/next.txt"}, "Last error message received: refused\n\nfailing.txt was not uploaded."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue.size());
        TearDown();
        SetUp();
        transport().reset(FakeTransport::Outcome::Fail);
        SecureDefaults::shared().setValue(CoreSettings::queue, c.queue);
        waitUntilDone(upload(writeFile("failing.txt", "f")));
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message, "Unable to upload file to server.");
        EXPECT_EQ(alerts().first().informativeText, c.informative);
        // Empties the queue again after the case.
        SecureDefaults::shared().setValue(CoreSettings::queue, QVariantList{});
        expectClosed();
    }
}

TEST_F(UploadFlowTest, AbortStopsTheTransferWithoutRetryEntry)
{
    // The transfer keeps running until an abort arrives.
    transport().reset(FakeTransport::Outcome::WaitForAbort);
    writeFile("photos/a.txt");
    const auto engine = upload(m_items.filePath("photos"));
    // The abort is posted only once the transfer is running, so it stops a live transfer rather
    // than one still being prepared.
    ASSERT_TRUE(waitFor([] { return transport().transferring(); }));

    NotificationCenter::defaultCenter().post(CoreStrings::abortUpload);
    waitUntilDone(engine);

    // An abort stores no retry entry and posts no uploadEnd, but it still reloads the popover and
    // refreshes the icon.
    EXPECT_TRUE(UserDefaults::standard().array(CoreSettings::aborted.key).isEmpty());
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    EXPECT_FALSE(posted(CoreStrings::reloadPopover).isEmpty());
    EXPECT_FALSE(posted(CoreStrings::updateMenuBarIcon).isEmpty());
    expectClosed();
}

// A connection type with no transport fails before any transfer, yet it still stores a retry entry
// under its own connection key.
TEST_F(UploadFlowTest, ConnectionTypeWithoutTransportEndsWithAnAlert)
{
    QVariantMap ftp = fakeConnection("ftp-key");
    ftp.insert(CoreStrings::uploadMethod, "ftp");
    saveConnections({ftp});
    const QString file = writeFile("a.txt");
    waitUntilDone(upload(file, "ftp-key"));
    ASSERT_EQ(alerts().size(), 1);

    EXPECT_EQ(alerts().first().message, "This connection type is not supported.");
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::aborted.key),
              (QVariantList{QVariantMap{{"path", file}, {"connectionId", "ftp-key"}}}));
    expectClosed();
}

TEST_F(UploadFlowTest, ProgressPostsEveryPercentageAndEveryTenthOnTheIcon)
{
    // The fake transport reports these percentages in order.
    transport().reset(FakeTransport::Outcome::Succeed, {5, 10, 10, 55, 100});
    waitUntilDone(upload(writeFile("a.txt")));

    QVariantList percentages;
    for (const PostedNotification &notification : posted(UploadStrings::setUploadPercentage))
        percentages << notification.userInfo.value("percentage");
    // Every reported value is posted, repeats included.
    EXPECT_EQ(percentages, (QVariantList{5, 10, 10, 55, 100}));
    QStringList iconPercentages;
    for (const PostedNotification &notification : posted(CoreStrings::updateMenuBarIconWithPercentage)) {
        iconPercentages << notification.userInfo.value("percentage").toString();
        EXPECT_TRUE(notification.onMainThread);
    }
    // Only multiples of ten reach the icon, so 5 and 55 are dropped while both 10s are kept, each
    // posted on the main thread.
    EXPECT_EQ(iconPercentages, (QStringList{"10", "10", "100"}));
}

// What the share extension hands over is private and ours: it is sent without a copy and deleted afterwards.
TEST_F(UploadFlowTest, ShareExtensionFileIsSentAsItIsAndDeletedOnlyFromThePrivateFolder)
{
    struct Case
    {
        const char *what;
        QString path;
        bool deleted;
    };
    // Files in the temporary directory are sent as they are and deleted afterwards. A zip
    // elsewhere is copied and kept.
    const QList<Case> cases = {
        {"handed over by the share extension", FileLocations::temporaryDirectory() + "shared.zip", true},
        {"a single file handed over by the share extension", FileLocations::temporaryDirectory() + "shared.txt", true},
        {"a zip of the user's", m_items.filePath("mine.zip"), false},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        QFile archive(c.path);
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
        archive.write("PK");
        archive.close();

        waitUntilDone(upload(c.path));

        EXPECT_EQ(transport().sentBytes(), "PK") << c.what;
        // The staged path equals the item's own path only when no copy was made.
        EXPECT_EQ(transport().staged().path == c.path, c.deleted) << c.what;
        EXPECT_EQ(QFile::exists(c.path), !c.deleted) << c.what;
        expectClosed();
    }
}

// The item is the running upload from its start, before its preparation: between two files of a queue the list
// would otherwise show a waiting file first.
TEST_F(UploadFlowTest, InProgressRecordDescribesTheRunningUploadFromItsStart)
{
    // Keeps the upload running so its in-progress record can be read mid-transfer.
    transport().reset(FakeTransport::Outcome::WaitForAbort);
    const QString file = writeFile("report.pdf");
    QVariantMap atStart;
    const NotificationCenter::Observer started = NotificationCenter::defaultCenter().addObserver(
        CoreStrings::uploadStart, [&](const Notification &) { atStart = host().uploadInProgress(); });
    const auto engine = upload(file);
    ASSERT_TRUE(waitFor([] { return transport().transferring(); }));
    EXPECT_EQ(atStart.value("filename"), "report.pdf");
    EXPECT_EQ(atStart.value("inProgress"), true);

    const QVariantMap record = host().uploadInProgress();
    EXPECT_EQ(record.value("filename"), "report.pdf");
    EXPECT_EQ(record.value("originalFilename"), "report.pdf");
    EXPECT_EQ(record.value("inProgress"), true);
    EXPECT_EQ(record.value("uploadMethod"), "fake");
    EXPECT_TRUE(record.value("date").toDateTime().isValid());
    // The job is flagged as a PDF for the .pdf item.
    EXPECT_TRUE(transport().jobs().first().isPDF);

    // Aborting ends the waiting transfer so the test can finish.
    NotificationCenter::defaultCenter().post(CoreStrings::abortUpload);
    waitUntilDone(engine);
    expectClosed();
}
