/*
 * Implements the phone fixture's helpers. SetUp clears the remembered Android and iOS devices and
 * any fixed clock. It then installs a chooser presenter that records every request and returns
 * m_chooserAnswer; tests change that answer between captures. TearDown removes the presenter and
 * the clock before the SSH transport is torn down. The other helpers list and read the server
 * folder, wait for an upload to settle, and build the reference picture that the fake tools
 * deliver.
 */
#include "tests/capture/phone/PhoneFixture.h"

#include "capture/CaptureSettings.h"
#include "core/CoreSettings.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"

#include <QBuffer>
#include <QDir>

void PhoneFixture::SetUp()
{
    SshTransportFixture::SetUp();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(CaptureSettings::androidScreenshotLastUsedDevice.key);
    defaults.remove(CaptureSettings::iOSScreenshotLastUsedDevice.key);
    Clock::setNowForTesting({});
    m_chooserAnswer = 0;
    // The presenter captures this, so TearDown must remove it before the fixture is destroyed.
    DeviceChooser::setPresenter([this](const DeviceChooser::Request &request) {
        m_chooserRequests << request;
        return m_chooserAnswer;
    });
}

void PhoneFixture::TearDown()
{
    DeviceChooser::setPresenter({});
    Clock::setNowForTesting({});
    SshTransportFixture::TearDown();
}

QStringList PhoneFixture::remoteFiles() const
{
    // Returns an empty list when there is no server folder, because a QDir with an empty path
    // would list the current directory.
    if (m_remoteFolder.isEmpty())
        return {};
    return QDir(m_remoteFolder).entryList(QDir::Files, QDir::Name);
}

QImage PhoneFixture::remoteImage(const QString &name) const
{
    return QImage(m_remoteFolder + QLatin1Char('/') + name);
}

bool PhoneFixture::waitForRemoteFiles(int count)
{
    // Waits until three things hold: at least count files have arrived, no local "Screen-Shot"
    // file is left in the application support folder, and the upload flag is off.
    const bool arrived = waitFor([this, count] {
        return remoteFiles().size() >= count
               && applicationSupportEntries().filter(QStringLiteral("Screen-Shot")).isEmpty()
               && !UserDefaults::standard().object(CoreSettings::isUploading.key).toBool();
    });
    flushMainThread();
    return arrived;
}

QStringList PhoneFixture::temporaryFiles(const QString &prefix)
{
    return QDir(FileLocations::temporaryDirectory()).entryList({prefix + QLatin1Char('*')}, QDir::Files);
}

QStringList PhoneFixture::alertMessages() const
{
    QStringList messages;
    for (const AlertRequest &alert : alerts())
        messages << alert.message;
    return messages;
}

QImage PhoneFixture::screen()
{
    // Each pixel has its own colour: red is 2x, green is y and blue is (x+y)&0xff. For example,
    // (10,20) becomes rgb(20,20,30). A cropped, flipped or swapped picture therefore fails the
    // comparison.
    QImage image(QSize(120, 200), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y, (x + y) & 0xff));
    }
    return image;
}

QByteArray PhoneFixture::screenPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    screen().save(&buffer, "png");
    return bytes;
}
