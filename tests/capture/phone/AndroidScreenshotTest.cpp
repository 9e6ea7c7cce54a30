/*
 * Runs the Android screenshot command through the real adb client against fake adb servers.
 * UserServer makes a private runtime folder, points XDG_RUNTIME_DIR at it and serves a fake there,
 * which the tests treat as the user's own server; a second fake on the default-port variable plays
 * another account's server with a red screen and two devices, and TearDown requires that it was
 * never asked anything. Member order matters: each fake exists before the environment value that
 * names it, and the AndroidScreenshot object is made last. Tests then read the fake's request log,
 * alerts, the last-used setting and the remote folder.
 */
#include "tests/support/FakeAdbServer.h"
#include "tests/capture/phone/PhoneFixture.h"

#include "capture/CaptureSettings.h"
#include "capture/phone/AndroidScreenshot.h"
#include "capture/phone/PhoneStrings.h"
#include "platform/base/Clock.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// Year then five two-digit fields of the capture time; the optional "-2" is for a second capture
// whose name would otherwise equal the first one's.
const QRegularExpression uploadedName(QStringLiteral("^Android-Screen-Shot-\\d{4}(-\\d\\d){5}(-2)?\\.png$"));

// A private runtime folder, and the fake standing in for the user's own adb server there.
struct UserServer
{
    // The fake's socket lies inside the private folder made by runtime.
    UserServer() : server(runtime.filePath("ferrywing-adb.socket")) {}

    // Declared before variable and server because members are built in declaration order and both
    // read this folder's path.
    QTemporaryDir runtime;
    ScopedEnvironment variable{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
    FakeAdbServer server;
};

// The real adb client talks to the fake server; adb must not start a server of its own. The server on the port
// that adb uses by default belongs to another account and shows another screen.
class AndroidScreenshotTest : public PhoneFixture
{
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        // A zero port would make ANDROID_ADB_SERVER_PORT, already set from it during member
        // construction, name no server at all.
        ASSERT_NE(m_otherAccount.port(), 0);
        m_adb.setScreen(screenPng());
        // If the other account's server were used, its two devices and red screen would show up as
        // a chooser or a wrong picture, not only in its request log.
        m_otherAccount.setDevices("emulator-5554\tdevice\nemulator-5556\tdevice\n");
        m_otherAccount.setScreen(otherScreenPng());
    }

    void TearDown() override
    {
        EXPECT_EQ(m_otherAccount.requests(), QStringList()) << "the other account's server was asked";
        PhoneFixture::TearDown();
    }

    // Same size as the real screen but solid red, encoded as PNG in memory.
    static QByteArray otherScreenPng()
    {
        QImage other = screen();
        other.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        other.save(&buffer, "png");
        return bytes;
    }

    // Runs the command and waits until the capture has ended, uploads included.
    void capture(int expectedUploads = 0)
    {
        m_android->captureAndroidScreenshot();
        ASSERT_TRUE(waitFor([this] { return !m_android->isRunning(); }));
        if (expectedUploads > 0) {
            ASSERT_TRUE(waitForRemoteFiles(expectedUploads));
        }
        flushMainThread();
    }

    // The serials adb switched to, in order.
    QStringList switchedTo() const
    {
        // adb may switch with either request form; every serial found is kept in request order.
        QStringList serials;
        for (const QString &request : m_adb.requests()) {
            for (const QString &prefix : {QStringLiteral("host:transport:"), QStringLiteral("host:tport:serial:")}) {
                if (request.startsWith(prefix))
                    serials << request.mid(prefix.size());
            }
        }
        return serials;
    }

    int screenRequests() const { return m_adb.requests().filter(QRegularExpression("^exec:screencap")).size(); }

    // An unset setting gives an empty string.
    QString lastUsed() const
    {
        return UserDefaults::standard().object(CaptureSettings::androidScreenshotLastUsedDevice.key).toString();
    }

    FakeAdbServer m_otherAccount;
    // Points the client's default port at the other account's server, so any fallback to the
    // default would be seen in TearDown.
    ScopedEnvironment m_port{"ANDROID_ADB_SERVER_PORT", QByteArray::number(m_otherAccount.port())};
    // An empty ADB_SERVER_SOCKET, so no socket is chosen through this variable.
    ScopedEnvironment m_chosenServer{"ADB_SERVER_SOCKET", QByteArray()};
    UserServer m_userServer;
    FakeAdbServer &m_adb = m_userServer.server;
    // Made after every environment member above, so it never sees the outer environment.
    std::unique_ptr<AndroidScreenshot> m_android = std::make_unique<AndroidScreenshot>();
};


TEST_F(AndroidScreenshotTest, OneReadyDeviceUploadsItsScreenToTheServer)
{
    SKIP_WITHOUT_SSH_PEER();
    m_adb.setDevices("emulator-5554\tdevice\n");
    // The screen is held back so the capture stays running while the status item and a second
    // command are checked.
    m_adb.holdScreen(true);
    m_android->captureAndroidScreenshot();
    ASSERT_TRUE(waitFor([this] { return screenRequests() == 1; }));
    ASSERT_NE(m_android->androidStatusItem(), nullptr);
    EXPECT_EQ(m_android->androidStatusItem()->title(), "Capturing Android Screenshot...");
    // A command during a running capture only alerts that Android is busy; it starts nothing.
    m_android->captureAndroidScreenshot();
    flushMainThread();
    EXPECT_EQ(alertMessages(), QStringList{PhoneStrings::androidBusy});
    m_adb.holdScreen(false);
    ASSERT_TRUE(waitFor([this] { return !m_android->isRunning(); }));
    ASSERT_TRUE(waitForRemoteFiles(1));

    EXPECT_EQ(m_android->androidStatusItem(), nullptr);
    const QStringList files = remoteFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(uploadedName.match(files.first()).hasMatch()) << files.first().toStdString();
    // Converted so pixels are compared, not the format the uploaded PNG decodes into.
    EXPECT_EQ(remoteImage(files.first()).convertToFormat(QImage::Format_RGB32), screen());
    EXPECT_EQ(switchedTo(), QStringList{"emulator-5554"});
    EXPECT_EQ(lastUsed(), "emulator-5554");
    // The busy alert stays the only alert: the capture itself ended without one.
    EXPECT_EQ(alertMessages(), QStringList{PhoneStrings::androidBusy});
    // The local picture is gone once the upload has ended.
    EXPECT_EQ(temporaryFiles("android-screenshot"), QStringList());
}

TEST_F(AndroidScreenshotTest, CapturesThatEndWithoutUpload)
{
    struct Case
    {
        const char *what;
        QByteArray listing;
        QStringList unreachable;
        QByteArray screen;
        QString alert;
        // The number of exec: requests the capture should make, screencap included.
        int screenRequests;
    };
    const QByteArray text = "/system/bin/sh: screencap: inaccessible or not found\n";
    // Only ready devices count: offline and unauthorised ones give the no-device alert without any
    // exec; a listed but unreachable serial fails before screencap; text or a cut-off PNG fails
    // after one screencap.
    const QList<Case> cases = {
        {"no device", "", {}, screenPng(), PhoneStrings::androidNoDevice, 0},
        {"offline only", "emulator-5554\toffline\n", {}, screenPng(), PhoneStrings::androidNoDevice, 0},
        {"unauthorised and offline", "R58M\tunauthorized\nemulator-5554\toffline\n", {}, screenPng(),
         PhoneStrings::androidNoDevice, 0},
        {"unknown serial", "emulator-5554\tdevice\n", {"emulator-5554"}, screenPng(), PhoneStrings::androidError, 0},
        {"text instead of a picture", "emulator-5554\tdevice\n", {}, text, PhoneStrings::androidError, 1},
        {"a cut-off picture", "emulator-5554\tdevice\n", {}, screenPng().left(100), PhoneStrings::androidError, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server per case, pointed to by its own runtime folder, so each case's request
        // log starts empty.
        UserServer user;
        FakeAdbServer &adb = user.server;
        adb.setDevices(c.listing);
        adb.setUnreachable(c.unreachable);
        adb.setScreen(c.screen);
        // Alerts of the previous case would otherwise be counted again.
        clearAlerts();
        m_android->captureAndroidScreenshot();
        ASSERT_TRUE(waitFor([this] { return !m_android->isRunning(); }));
        flushMainThread();
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        EXPECT_EQ(adb.requests().filter(QRegularExpression("^exec:")).size(), c.screenRequests);
        EXPECT_EQ(applicationSupportEntries(), QStringList());
        EXPECT_EQ(remoteFiles(), QStringList());
        EXPECT_EQ(temporaryFiles("android-screenshot"), QStringList());
        EXPECT_EQ(m_android->androidStatusItem(), nullptr);
    }
}

TEST_F(AndroidScreenshotTest, TwoDevicesAskWithTheOneUsedLastPreselected)
{
    SKIP_WITHOUT_SSH_PEER();
    m_adb.setDevices("emulator-5554\tdevice\nemulator-5556\tdevice\n");
    UserDefaults::standard().setObject(CaptureSettings::androidScreenshotLastUsedDevice.key, "emulator-5556");
    // std::nullopt is the chooser's answer for a cancelled choice.
    m_chooserAnswer = std::nullopt;
    capture();
    ASSERT_EQ(m_chooserRequests.size(), 1);
    EXPECT_EQ(m_chooserRequests[0].message, PhoneStrings::androidChooser);
    EXPECT_EQ(m_chooserRequests[0].names, QStringList({"emulator-5554", "emulator-5556"}));
    // Index 1 is emulator-5556, the device stored as used last.
    EXPECT_EQ(m_chooserRequests[0].selected, 1);
    // A cancelled choice switches to no device at all.
    EXPECT_EQ(switchedTo(), QStringList());

    // Cancelled: nothing captured, and the next command is taken.
    m_chooserAnswer = 0;
    // Answering index 0 picks emulator-5554, which is captured, uploaded and stored as used last.
    capture(1);
    EXPECT_EQ(m_chooserRequests.size(), 2);
    EXPECT_EQ(switchedTo(), QStringList{"emulator-5554"});
    EXPECT_EQ(lastUsed(), "emulator-5554");
    EXPECT_EQ(alertMessages(), QStringList());
}

// The serial holds a shell separator followed by a command; it must reach adb only as a transport
// name, so the file never appears.
TEST_F(AndroidScreenshotTest, ASerialIsNeverRunAsACommand)
{
    const QString pwned = QStringLiteral("/tmp/pwned");
    // A file left from elsewhere would make the final check meaningless, so the test stops at
    // once.
    ASSERT_FALSE(QFile::exists(pwned)) << "left over from elsewhere; remove it first";
    m_adb.setDevices("x;touch /tmp/pwned\tdevice\n");
    capture();
    flushMainThread();
    // No SSH peer is needed here; the wait only lets the capture's local picture disappear before
    // the checks.
    EXPECT_TRUE(waitFor([this] { return applicationSupportEntries().filter("Screen-Shot").isEmpty(); }));
    EXPECT_EQ(switchedTo(), QStringList{"x;touch /tmp/pwned"});
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST_F(AndroidScreenshotTest, TwoCapturesInOneSecondKeepBothPictures)
{
    SKIP_WITHOUT_SSH_PEER();
    // The clock is fixed so both captures get the same time of day and thus the same name but for
    // the suffix.
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    m_adb.setDevices("emulator-5554\tdevice\n");
    capture(1);
    capture(2);
    const QStringList files = remoteFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0], files[1]);
    for (const QString &file : files)
        EXPECT_TRUE(uploadedName.match(file).hasMatch()) << file.toStdString();
}

}  // namespace
