/*
 * Prepares each capture test. Once per suite, it sets the default secret and registers the fake
 * transport under the connection type "capturetest". Before each test, it clears the capture and
 * queue settings, empties the application-support folder, resets the clock and the fake's records,
 * and saves one active connection of that type on a host that reports being online. After each
 * test, it drains the main thread's queued work before recording stops. The waiting helpers poll
 * through Qt's test loop, so queued events keep running while they wait.
 */
#include "core/CoreSettings.h"
#include "tests/capture/CaptureFixture.h"

#include "capture/CaptureSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/MainThread.h"
#include "tests/support/Patience.h"
#include "tests/support/upload/FakeUploadHost.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/UploadSettings.h"

#include <QDir>
#include <QTest>

namespace {

const QString connectionKey = QStringLiteral("capture-key");

// The program around the engine: the connection below and a network that is up.
FakeUploadHost &host()
{
    // Created once and never deleted, so every test shares the one host that SetUp installs.
    static FakeUploadHost *instance = new FakeUploadHost;
    return *instance;
}

}

void CaptureFixture::SetUpTestSuite()
{
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    // The no-op deleter lets the registry hold a shared_ptr to the function-static fake without
    // ever deleting it.
    static const std::shared_ptr<FakeUploadTransport> fake(&transport(), [](FakeUploadTransport *) {});
    ConnectorRegistry::shared().setTransport(QStringLiteral("capturetest"), fake);
}

void CaptureFixture::SetUp()
{
    UserDefaults &defaults = UserDefaults::standard();
    SecureDefaults &settings = SecureDefaults::shared();
    // These keys are removed rather than set, so each test starts with no stored value for any of
    // them.
    for (const QString &key :
         {CoreSettings::isUploading.key, CoreSettings::queue.key, CoreSettings::aborted.key, CaptureSettings::screenshotFormat.key,
          CaptureSettings::screenshotDownscale.key, CaptureSettings::annotateApp.key,
          CaptureSettings::legacyScreenshotEnabled.key, CaptureSettings::legacyScreenshotDirectory.key})
        defaults.remove(key);
    settings.setValue(UploadSettings::alwaysAskForConnection, false);
    settings.setValue(UploadSettings::legacyScreenshotRemove, false);
    QDir(FileLocations::applicationSupportDirectory()).removeRecursively();
    // An empty value here and in TearDown means no test inherits a time another test fixed.
    Clock::setNowForTesting({});

    const QVariantMap connection{{CoreStrings::key, connectionKey}, {CoreStrings::name, QStringLiteral("Test")},
                                 {CoreStrings::uploadMethod, QStringLiteral("capturetest")}};
    UploadHost::install(&host());
    host().connectionStore().saveConnections({{connectionKey, connection}});
    host().connectionStore().setActiveConnection(connectionKey);
    host().setOnline(true);
    transport().reset();
    startRecording();
}

void CaptureFixture::TearDown()
{
    // Queued main-thread work runs before recording stops, so anything it posts is recorded in
    // this test and not carried into the next.
    flushMainThread();
    stopRecording();
    Clock::setNowForTesting({});
}

FakeUploadTransport &CaptureFixture::transport()
{
    static FakeUploadTransport fake;
    return fake;
}

bool CaptureFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool CaptureFixture::waitForUploads(int count)
{
    // It counts finished rather than received uploads, so the engine's removal of each file has
    // ended before the test looks.
    const bool reached = waitFor([count] { return transport().finished() >= count; });
    flushMainThread();
    return reached;
}

void CaptureFixture::flushMainThread()
{
    MainThread::flush(patienceMs);
}

QStringList CaptureFixture::screenshotFiles()
{
    return QDir(FileLocations::applicationSupportDirectory()).entryList({QStringLiteral("Screen-Shot-*")}, QDir::Files, QDir::Name);
}

QImage CaptureFixture::pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // For example, (300, 5) gives red 44, green 5 and blue (1 << 4) | 0 = 16; the high nibbles in
    // blue keep pixels apart up to 4096 on either side.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)));
    }
    return image;
}
