#include "tests/settings/PrefsFixture.h"

#include "capture/SystemScreenshotDetection.h"
#include "connectors/ssh/QVSSHTransport.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/base/NotificationCenter.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/network/Reachability.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/QVSettings_ScreenshotsViewController.h"
#include "settings/panes/QVSettings_UploadsViewController.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPeers.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"
#include "upload/UploadStrings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QUuid>

#include <atomic>

namespace {

// One minute bounds every wait on the live peer; a wait that times out fails its expectation
// instead of hanging the run.
constexpr int waitLimitMs = 60000;
// Stored as the connection's url; every expected link is this plus "/" and the remote name, and
// nothing is ever fetched from it.
const QString baseUrl = QStringLiteral("https://files.example.net/up");

// The panes' settings at work in real uploads to the loopback sshd of ./test.sh, under Xvfb.
class PanesLiveTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        // The skip returns before PrefsFixture::SetUp, so a skipped run builds no window and
        // changes no stored settings.
        if (qEnvironmentVariable("FW_PREFS_XVFB") != "1")
            GTEST_SKIP() << "runs as prefs_xvfb under Xvfb";
        SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SSH_PORT").isEmpty(), "the sshd peer (FW_TEST_SSH_PORT)");
        PrefsFixture::SetUp();
        ConnectorRegistry::shared().setTransport(ConnectionFields::Type::scp, std::make_shared<QVSSHTransport>());
        // The status is forced to WAN and the delegate is then made to check it, so the upload
        // does not depend on the machine's real network state.
        Reachability::shared().forceStatus(Reachability::Status::ReachableViaWan);
        delegate.reachabilityCheck();
        UserDefaults &defaults = UserDefaults::standard();
        // A left-over busy flag or queue would make the engine queue the upload instead of running
        // it; appendFilehash is removed so the hash switch starts from its default.
        for (const QString &key : {CoreSettings::isUploading.key, CoreSettings::queue.key, UploadSettings::appendFilehash.key})
            defaults.remove(key);
        SecureDefaults &settings = SecureDefaults::shared();
        // With these off, the link stays baseUrl plus the plain name, no connection prompt
        // appears, and the watched screenshot is still there to compare after its upload.
        for (const Setting<bool> *setting : {&UploadSettings::copyBeforeComplete, &UploadSettings::shortener,
                                             &UploadSettings::legacyScreenshotRemove,
                                             &UploadSettings::alwaysAskForConnection})
            settings.setValue(*setting, false);
        settings.setValue(CoreSettings::notifications, true);  // stored the other way round: none shown
        // 0 keeps the remote name equal to the local file name, which the expected links and
        // remote() rely on.
        settings.setValue(UploadSettings::randomizeFilenames, 0);
        // savePath is the peer's home, the same folder remote() reads from.
        const QString key = storeConnection(ConnectionFields::Type::scp, "Loopback", 1,
                                            {{"hostname", "127.0.0.1:" + TestEnvironment::peer("FW_TEST_SSH_PORT")},
                                             {"username", TestEnvironment::peer("FW_TEST_SSH_USER")},
                                             {"savePath", TestEnvironment::peer("FW_TEST_SSH_HOME")},
                                             {"url", baseUrl}});
        delegate.connectionStore().setActiveConnection(key);
        Keychain::shared().setPassword(ConnectionKeychain::service(),
                                       ConnectionKeychain::account(key, SecretKind::scp),
                                       TestEnvironment::peer("FW_TEST_SSH_PASSWORD"));
        // A known clipboard text lets the tests tell whether a link has been copied yet.
        QGuiApplication::clipboard()->setText("before");
    }

    // The engine clears its busy flag on the main thread after the end; an upload before that would be queued.
    static void waitUntilIdle()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return !UserDefaults::standard().boolValue(CoreSettings::isUploading.key); },
                                    waitLimitMs));
    }

    // The test holds one reference to the engine, and the upload holds any others while it runs.
    void uploadAndWait(const QString &path)
    {
        std::shared_ptr<UploadEngine> engine = UploadEngine::create();
        engine->upload(path);
        // The lambda captures engine by reference, so it adds no count of its own; a count of 1
        // means the upload has let go. Only then is the busy flag awaited.
        EXPECT_TRUE(QTest::qWaitFor([&engine] { return engine.use_count() == 1; }, waitLimitMs));
        waitUntilIdle();
    }

    // A random UUID keeps the files of different runs apart in the shared peer home.
    static QString uniqueName(const QString &extension)
    {
        return QUuid::createUuid().toString(QUuid::WithoutBraces) + "." + extension;
    }

    static QString remote(const QString &name)
    {
        return TestEnvironment::peer("FW_TEST_SSH_HOME") + "/" + name;
    }

    // Looks up a pane's control by object name. A missing control fails the test with its name,
    // and the caller then gets null.
    template <typename T>
    static T *control(QWidget *pane, const char *name)
    {
        T *widget = pane->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

TEST_F(PanesLiveTest, theHashSwitchAppendsTheFilesSha256ToTheCopiedLink)
{
    // Pane 2 is Uploads. The click turns the hash on from its cleared default, and the expected
    // fragment is the hex SHA-256 of the uploaded bytes.
    control<QCheckBox>(window->pane(2), "hashSwitch")->click();
    const QString name = uniqueName("txt");
    const QString path = QDir::homePath() + "/" + name;
    const QByteArray contents = "hash me";
    ASSERT_TRUE(TestFiles::write(path, contents));
    uploadAndWait(path);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              baseUrl + "/" + name + "#" + Crypto::digest(Crypto::Algorithm::Sha256, contents).toHex());
}

// The transfer waits at its first progress report, so the link either is on the clipboard by then or is not.
TEST_F(PanesLiveTest, copyBeforeCompleteCopiesTheLinkWhileTheTransferRuns)
{
    // The first pass runs with the switch still off, so at the first report the clipboard still
    // says "before". The second pass clicks the switch once, and it stays on.
    for (bool early : {false, true}) {
        if (early)
            control<QCheckBox>(window->pane(2), "cpyBeforeCompleteSwitch")->click();
        // Reset on each pass, because the first pass leaves its link on the clipboard.
        QGuiApplication::clipboard()->setText("before");
        const QString name = uniqueName("bin");
        const QString path = QDir::homePath() + "/" + name;
        ASSERT_TRUE(TestFiles::write(path, QByteArray(8 * 1024 * 1024, 'x')));
        QString duringTransfer;
        std::atomic<bool> seen{false};
        // The observer is scoped to this pass. exchange returns false only for the first report,
        // so only that report reads the pasteboard.
        const NotificationCenter::Observer progress = NotificationCenter::defaultCenter().addObserver(
            UploadStrings::setUploadPercentage, [&](const Notification &) {
                if (!seen.exchange(true))
                    duringTransfer = Pasteboard::string();
            });
        uploadAndWait(path);
        const QString link = baseUrl + "/" + name;
        EXPECT_EQ(duringTransfer, early ? link : "before") << "copy before complete: " << early;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
        // 8 * 1024 * 1024 bytes, the same size that was written locally.
        EXPECT_EQ(QFileInfo(remote(name)).size(), 8 * 1024 * 1024);
    }
}

TEST_F(PanesLiveTest, switchingTheWatchOnUploadsNewScreenshotsOfTheChosenFolder)
{
    SystemScreenshotDetection detection;
    // The real detection becomes the delegate's reload step, so the pane's switch and folder
    // choice reach an actual watch.
    delegate.setStep(QVAppDelegate::Step::ReloadObserverStatus, [&detection] { detection.reloadObserverStatus(); });
    const QString folder = QDir::homePath() + "/Screenshots-" + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Tag 3 is the Screenshots pane.
    window->switchViewControllerWithTag(3);
    QWidget *pane = window->pane(3);
    control<QCheckBox>(pane, "uploadScreenshots")->click();
    control<QPushButton>(pane, "browseButton")->click();
    QFileDialog *dialog = pane->findChild<QFileDialog *>("screenshotsFolderPanel");
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(folder);
    static_cast<QDialog *>(dialog)->accept();
    // Choosing the folder alone is enough to make it the single watched folder.
    EXPECT_EQ(detection.watchedFolders(), QStringList{folder});

    // Named as the desktop's own tool names them; the number keeps runs apart.
    const QString name = "Screenshot from " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss") + "-"
        + QString::number(Crypto::randomUInt32() % 100000) + ".png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(folder + "/" + name));
    // The link names the file as the server has it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->text().startsWith(baseUrl + "/"); }, waitLimitMs));
    // The clipboard holds baseUrl, "/" and the percent-encoded remote name. Dropping
    // baseUrl.size() + 1 characters and decoding gives the name back, so a space written as %20
    // becomes a space again.
    const QString uploaded = QUrl::fromPercentEncoding(clipboard->text().mid(baseUrl.size() + 1).toUtf8());
    // The link can be copied before the transfer ends, so the busy flag is awaited before the
    // server file is read.
    waitUntilIdle();
    QFile local(folder + "/" + name);
    QFile server(remote(uploaded));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly) && server.open(QIODevice::ReadOnly)) << uploaded.toStdString();
    EXPECT_EQ(server.readAll(), local.readAll());
    // Ends the watch that the switch started before detection goes out of scope.
    detection.stopQuery();
}

}
