/*
 * Backs the tray tests with one delegate shared by the whole process, which is built lazily on
 * first use. Helpers write the run-time flags and the upload queue straight into the standard user
 * defaults. Each test's setup installs an upload host bound to that delegate, clears the
 * upload-related keys, forces the network online and starts recording notifications. TearDown
 * drains the main thread before recording stops, so anything the last test posted late still lands
 * in its record.
 */
#include "tests/menubar/status/TrayFixture.h"

#include "app/DelegateUploadHost.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "platform/network/Reachability.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/MainThread.h"
#include "tests/support/TestFiles.h"
#include "upload/naming/RemoteNaming.h"

#include <QTest>

namespace {

// Upper bound, in milliseconds, on how long flushMainThread may spend draining the main thread.
constexpr int waitLimitMs = 10000;

}

void RecordingStarter::upload(const Item &item)
{
    uploads << item;
}

void RecordingStarter::shorten(const QString &text, bool base64)
{
    shortened << Shortened{text, base64};
}

QString RecordingStarter::randomName(int length)
{
    return RemoteNaming::genRandStringLength(length);
}

QVAppDelegate &TrayFixture::delegate()
{
    // Built on the first call and never deleted, so every test in the process shares one delegate.
    // The shared secret is set first, before the delegate is constructed.
    static QVAppDelegate *instance = [] {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        return new QVAppDelegate;
    }();
    return *instance;
}

void TrayFixture::setOnline(bool online)
{
    Reachability::shared().forceStatus(online ? Reachability::Status::ReachableViaWan : Reachability::Status::NotReachable);
    // Forcing the status is followed by a reachability check on the delegate, so its state follows
    // the forced status before the caller goes on.
    delegate().reachabilityCheck();
}

void TrayFixture::setUploading(bool uploading)
{
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, uploading);
}

void TrayFixture::setQueue(const QStringList &paths)
{
    // Stored as a list of variants, the form that queue() reads back through array() and turns
    // into strings again.
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariant(paths).toList());
}

QStringList TrayFixture::queue()
{
    return QVariant(UserDefaults::standard().array(CoreSettings::queue.key)).toStringList();
}

bool TrayFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void TrayFixture::flushMainThread()
{
    MainThread::flush(waitLimitMs);
}

void TrayFixture::SetUp()
{
    // The engines of the suites reach the fixture's delegate, as the program's reach its own.
    static DelegateUploadHost host(delegate());
    // The static host is built once for the process but installed again before every test.
    UploadHost::install(&host);
    UserDefaults &defaults = UserDefaults::standard();
    // Removing these keys puts each test back on the defaults, whatever the previous test left
    // behind.
    for (const QString &key : {CoreSettings::isUploading.key, CoreSettings::queue.key, CoreSettings::connectionKeyForCurrentUploadSession.key,
                               CoreSettings::alwaysIgnoreAltWhenDragging.key})
        defaults.remove(key);
    SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, false);
    setOnline(true);
    startRecording();
}

void TrayFixture::TearDown()
{
    // Flushing comes before stopRecording, so notifications queued by the test's own work are
    // still captured.
    flushMainThread();
    stopRecording();
}

QString TrayFixture::writeFile(const QString &name, const QByteArray &contents)
{
    const QString path = m_files.filePath(name);
    TestFiles::write(path, contents);
    return path;
}
