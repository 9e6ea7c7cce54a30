/*
 * Drives the iOS screenshot capture end to end. A fake usbmuxd lists the devices, and the fake
 * screenshot tools run in place of the real ones through PATH. Each test sets a plan of tool
 * outcomes and calls captureiOSScreenshot. It then waits for the capture to stop running and, when
 * a picture should arrive, for the upload through the SSH transport to settle. Last it checks the
 * alerts, the argument lists of the tool runs, the uploaded file and the remembered device. The
 * fixture's members are built in declaration order, so the environment variables are already set
 * when the IosScreenshot object is created.
 */
#include "core/CoreSettings.h"
#include "tests/capture/phone/FakeIosTools.h"
#include "tests/support/FakeUsbmuxd.h"
#include "tests/capture/phone/PhoneFixture.h"

#include "capture/CaptureSettings.h"
#include "capture/phone/IosScreenshot.h"
#include "capture/phone/PhoneStrings.h"
#include "core/CoreStrings.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// An uploaded name is "iOS-Screen-Shot-", then a four-digit group and five two-digit groups, then
// ".png". An optional "-2" before the extension covers a second picture taken in the same second.
const QRegularExpression uploadedName(QStringLiteral("^iOS-Screen-Shot-\\d{4}(-\\d\\d){5}(-2)?\\.png$"));
const QString udid = QStringLiteral("00008030-001A2B3C4D5E802E");
const QString otherUdid = QStringLiteral("00008101-000A1B2C3D4E001E");

// The real idevice_id lists the devices of the fake usbmuxd; the fake tools name them and take the pictures.
class IosScreenshotTest : public PhoneFixture
{
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        // Each test starts with a single device listed; tests that need none or two replace the
        // list.
        m_usbmuxd.setDevices({udid});
    }

    // With expectedUploads at 0 it only waits for the capture to stop running, as in failures or a
    // cancelled chooser. The main thread is flushed last so that alerts and settings are in place
    // before the caller checks them.
    void capture(int expectedUploads = 0)
    {
        m_iOS->captureiOSScreenshot();
        ASSERT_TRUE(waitFor([this] { return !m_iOS->isRunning(); }));
        if (expectedUploads > 0) {
            ASSERT_TRUE(waitForRemoteFiles(expectedUploads));
        }
        flushMainThread();
    }

    QString lastUsed() const
    {
        // Reads the persisted last-used UDID. It reads as an empty string when nothing was stored.
        return UserDefaults::standard().object(CaptureSettings::iOSScreenshotLastUsedDevice.key).toString();
    }

    FakeUsbmuxd m_usbmuxd;
    // The fake tools deliver the fixture's reference picture, so an upload can be compared pixel
    // by pixel with screen().
    FakeIosTools m_tools{screen()};
    // Declared after m_usbmuxd and m_tools because it reads their socket address and search path,
    // and before m_iOS so the variables are set when that object is constructed.
    ScopedEnvironment m_socket{"USBMUXD_SOCKET_ADDRESS", m_usbmuxd.socketAddress()};
    ScopedEnvironment m_path{"PATH", m_tools.searchPath()};
    std::unique_ptr<IosScreenshot> m_iOS = std::make_unique<IosScreenshot>();
};

}

// The runs count reflects the retry behaviour. A failed or text-only first run is retried once, a
// success needs one run, and a missing disk image is not retried.
TEST_F(IosScreenshotTest, TriesOfTheScreenshotTool)
{
    SKIP_WITHOUT_SSH_PEER();
    struct Case
    {
        const char *what;
        QStringList plan;
        int runs;
        bool uploaded;
        QStringList alerts;
        QString informativeText;
    };
    const QList<Case> cases = {
        {"TIFF, saved as PNG", {"tiff"}, 1, true, {}, {}},
        {"PNG", {"png"}, 1, true, {}, {}},
        {"fails, then succeeds", {"fail", "tiff"}, 2, true, {}, {}},
        {"fails twice", {"fail", "fail"}, 2, false, {PhoneStrings::iOSFailed}, PhoneStrings::iOSFailedText},
        {"text instead of a picture, twice", {"text", "text"}, 2, false, {PhoneStrings::iOSFailed},
         PhoneStrings::iOSFailedText},
        {"no developer disk image", {"disk-image"}, 1, false, {PhoneStrings::iOSFailed},
         PhoneStrings::iOSDiskImageText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the server folder so that each case counts only its own upload.
        for (const QString &file : remoteFiles())
            QFile::remove(m_remoteFolder + '/' + file);
        m_tools.setPlan(c.plan);
        clearAlerts();
        capture(c.uploaded ? 1 : 0);

        EXPECT_EQ(alertMessages(), c.alerts);
        if (!c.alerts.isEmpty()) {
            EXPECT_EQ(alerts().first().informativeText, c.informativeText);
        }
        const QList<QStringList> runs = m_tools.screenshotRuns();
        ASSERT_EQ(runs.size(), c.runs);
        for (const QStringList &run : runs) {
            // Every run is "-u UDID PATH", with PATH inside the program's private temporary
            // folder.
            ASSERT_EQ(run.size(), 3);
            EXPECT_EQ(run.mid(0, 2), QStringList({"-u", udid}));
            EXPECT_EQ(QFileInfo(run[2]).absolutePath() + '/', FileLocations::temporaryDirectory());
        }
        const QStringList files = remoteFiles();
        ASSERT_EQ(files.size(), c.uploaded ? 1 : 0);
        if (c.uploaded) {
            EXPECT_TRUE(uploadedName.match(files.first()).hasMatch()) << files.first().toStdString();
            QFile uploaded(m_remoteFolder + '/' + files.first());
            ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
            // The first bytes must be the PNG signature even when the tool wrote a TIFF, which
            // shows the picture was converted.
            EXPECT_TRUE(uploaded.read(8).startsWith("\x89PNG\r\n"));
            // The loaded PNG may come back in another pixel format, so it is converted to RGB32
            // before the comparison with screen().
            EXPECT_EQ(remoteImage(files.first()).convertToFormat(QImage::Format_RGB32), screen());
        }
        // The device is remembered even when the capture failed.
        EXPECT_EQ(lastUsed(), udid);
        // No temporary "ios-screenshot" file may remain, whether the capture succeeded or failed.
        EXPECT_EQ(temporaryFiles("ios-screenshot"), QStringList());
        EXPECT_EQ(m_iOS->iOSStatusItem(), nullptr);
    }
}

// Nothing is uploaded here, so the test needs no SSH peer.
TEST_F(IosScreenshotTest, AHangingToolIsKilledAfterTenSecondsAndNothingLateIsUploaded)
{
    m_tools.setPlan({"hang"});
    m_iOS->captureiOSScreenshot();
    // Waits for the tool to record its pid, so the capture is known to be in progress before the
    // second call.
    ASSERT_TRUE(waitFor([this] { return m_tools.lastPid() != 0; }));
    const qint64 pid = m_tools.lastPid();
    ASSERT_NE(m_iOS->iOSStatusItem(), nullptr);
    EXPECT_EQ(m_iOS->iOSStatusItem()->title(), "Capturing iOS Screenshot...");
    // A second capture while the first is still running only raises the busy alert and starts no
    // second tool run, as the single run checked at the end shows.
    m_iOS->captureiOSScreenshot();
    flushMainThread();
    EXPECT_EQ(alertMessages(), QStringList{PhoneStrings::iOSBusy});

    // The tool hangs for 10.5 s, so the wait allows 20 s to cover the ten-second kill and its
    // cleanup.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_iOS->isRunning(); }, 20000));
    flushMainThread();
    EXPECT_EQ(alertMessages(), QStringList({PhoneStrings::iOSBusy, PhoneStrings::iOSFailed}));
    // The process's /proc entry must be gone, which means the tool was actually killed and not
    // just left behind.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    // Past the moment the tool would have delivered its picture.
    QTest::qWait(1500);
    // 1.5 s after the kill is past the 10.5 s mark at which the tool would have written its
    // picture. An upload or a local "Screen-Shot" file appearing now would therefore be a late
    // result.
    flushMainThread();
    EXPECT_EQ(remoteFiles(), QStringList());
    EXPECT_TRUE(applicationSupportEntries().filter("Screen-Shot").isEmpty());
    EXPECT_EQ(m_tools.screenshotRuns().size(), 1);
}

// An empty device list and an unreachable usbmuxd both end in the no-device alert. Only the
// informative text differs, and the tool is never run.
TEST_F(IosScreenshotTest, DeviceListings)
{
    struct Case
    {
        const char *what;
        QStringList udids;
        bool usbmuxdAnswers;
        QString informativeText;
    };
    const QList<Case> cases = {
        {"no device", {}, true, PhoneStrings::iOSNoDeviceText},
        {"usbmuxd not answering", {udid}, false, PhoneStrings::iOSNoUsbmuxdText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_usbmuxd.setDevices(c.udids);
        // Set inside the loop body, so each case uses its own socket address. The unreachable case
        // points to a socket path that does not exist.
        ScopedEnvironment socket("USBMUXD_SOCKET_ADDRESS",
                                 c.usbmuxdAnswers ? m_usbmuxd.socketAddress() : "UNIX:/nonexistent/usbmuxd");
        clearAlerts();
        capture();
        ASSERT_EQ(alertMessages(), QStringList{PhoneStrings::iOSNoDevice});
        EXPECT_EQ(alerts().first().informativeText, c.informativeText);
        EXPECT_EQ(m_tools.screenshotRuns().size(), 0);
    }
}

// The chooser lists the devices by name in usbmuxd's order. Its preselected index is 1 because the
// last-used UDID is the second device.
TEST_F(IosScreenshotTest, TwoDevicesAskByNameWithTheOneUsedLastPreselected)
{
    SKIP_WITHOUT_SSH_PEER();
    m_usbmuxd.setDevices({udid, otherUdid});
    m_tools.setNames({{udid, "Alice's iPhone"}, {otherUdid, "Bob's iPad"}});
    m_tools.setPlan({"tiff"});
    UserDefaults::standard().setObject(CaptureSettings::iOSScreenshotLastUsedDevice.key, otherUdid);
    // No answer stands for a cancelled chooser: nothing is captured, and no tool runs.
    m_chooserAnswer = std::nullopt;
    capture();
    ASSERT_EQ(m_chooserRequests.size(), 1);
    EXPECT_EQ(m_chooserRequests[0].message, PhoneStrings::iOSChooser);
    EXPECT_EQ(m_chooserRequests[0].names, QStringList({"Alice's iPhone", "Bob's iPad"}));
    EXPECT_EQ(m_chooserRequests[0].selected, 1);
    EXPECT_EQ(m_tools.screenshotRuns().size(), 0);

    m_chooserAnswer = 1;
    capture(1);
    ASSERT_EQ(m_tools.screenshotRuns().size(), 1);
    // Index 1 of the arguments is the UDID that follows "-u", so the chosen second device was the
    // one captured.
    EXPECT_EQ(m_tools.screenshotRuns()[0][1], otherUdid);
    EXPECT_EQ(lastUsed(), otherUdid);
    EXPECT_EQ(alertMessages(), QStringList());
}

TEST_F(IosScreenshotTest, BackToBackCapturesInOneSecondKeepBothPictures)
{
    SKIP_WITHOUT_SSH_PEER();
    // The fixed clock puts both captures in the same second, which forces the second picture to
    // take the "-2" name.
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    m_tools.setPlan({"tiff", "tiff"});
    m_iOS->captureiOSScreenshot();
    ASSERT_TRUE(waitFor([this] { return !m_iOS->isRunning(); }));
    // The second starts at once; while the first one's upload runs, the engine queues it.
    capture();
    const auto queued = [] { return UserDefaults::standard().object(CoreSettings::queue.key).toStringList(); };
    // The second picture may still be queued behind the first upload. The wait therefore counts
    // the server files and the queued local paths together, and also requires that no upload is
    // running.
    ASSERT_TRUE(waitFor([&] {
        return remoteFiles().size() + queued().size() == 2
            && !UserDefaults::standard().object(CoreSettings::isUploading.key).toBool();
    }));
    flushMainThread();
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(m_tools.screenshotRuns().size(), 2);
    QStringList pictures;
    for (const QString &file : remoteFiles())
        pictures << m_remoteFolder + '/' + file;
    pictures << queued();
    ASSERT_EQ(pictures.size(), 2);
    // Two different names show that the second picture did not overwrite the first.
    EXPECT_NE(QFileInfo(pictures[0]).fileName(), QFileInfo(pictures[1]).fileName());
    for (const QString &picture : pictures) {
        EXPECT_TRUE(uploadedName.match(QFileInfo(picture).fileName()).hasMatch()) << picture.toStdString();
        EXPECT_EQ(QImage(picture).convertToFormat(QImage::Format_RGB32), screen());
    }
}
