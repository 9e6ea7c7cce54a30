/*
 * Gives tray tests one application delegate per process and clean per-test state. SetUp removes
 * the run-time flags and the queue, sets omitLandingPage to false and goes online. It also
 * installs recorders for alerts, desktop notifications and every posted notification. TearDown
 * drains the main thread before removing those recorders. RecordingStarter records upload and
 * shorten requests; its random names come from the engine's real generator.
 */
#include "tests/tray/TrayFixture.h"

#include "core/CoreStrings.h"
#include "core/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "upload/QVSSHUpload.h"

#include <QDir>
#include <QFile>
#include <QTest>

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
    return QVSSHUpload::genRandStringLength(length);
}

QVAppDelegate &TrayFixture::delegate()
{
    // A function-local static built once by this lambda and never deleted; the default secret is
    // set before the delegate's constructor runs.
    static QVAppDelegate *instance = [] {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        return new QVAppDelegate;
    }();
    return *instance;
}

void TrayFixture::setOnline(bool online)
{
    // Forces the status, then has the delegate check reachability, so the delegate's own state
    // follows the forced value.
    Reachability::shared().forceStatus(online ? Reachability::Status::ReachableViaWan : Reachability::Status::NotReachable);
    delegate().reachabilityCheck();
}

void TrayFixture::setUploading(bool uploading)
{
    UserDefaults::standard().setObject(CoreStrings::isUploading, uploading);
}

void TrayFixture::setQueue(const QStringList &paths)
{
    // Stored as a variant list; queue() converts it back to strings.
    UserDefaults::standard().setObject(CoreStrings::queue, QVariant(paths).toList());
}

QStringList TrayFixture::queue()
{
    return QVariant(UserDefaults::standard().array(CoreStrings::queue)).toStringList();
}

bool TrayFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // qWaitFor processes events while it polls, so blocks queued on this thread can run; it
    // returns false if the condition still fails after timeoutMs.
    return QTest::qWaitFor(condition, timeoutMs);
}

void TrayFixture::flushMainThread()
{
    bool done = false;
    // Main-thread blocks run in queue order, so when this one has run, every block queued before
    // it has too.
    Dispatch::main([&done] { done = true; });
    EXPECT_TRUE(waitFor([&done] { return done; }));
}

void TrayFixture::SetUp()
{
    // Creates the delegate on the first test, before any settings are touched.
    delegate();
    UserDefaults &defaults = UserDefaults::standard();
    // Removes run-time keys an earlier test may have left, so each test starts from the same
    // state.
    for (const QString &key : {CoreStrings::isUploading, CoreStrings::queue, CoreStrings::connectionKeyForCurrentUploadSession,
                               CoreStrings::alwaysIgnoreAltWhenDragging})
        defaults.remove(key);
    SecureDefaults::shared().setBool(false, CoreStrings::omitLandingPage);
    setOnline(true);
    // Every alert is recorded and answered with 0.
    Alert::setPresenter([this](const AlertRequest &request) {
        m_alerts << request;
        return 0;
    });
    UserNotifications::setSink([this](const QString &title, const QString &text) { m_delivered << qMakePair(title, text); });
    // An empty name observes every notification; m_posted is locked here and in every reader.
    m_observer = NotificationCenter::defaultCenter().addObserver({}, [this](const Notification &notification) {
        QMutexLocker lock(&m_mutex);
        m_posted << PostedNotification{notification.name, notification.userInfo};
    });
}

void TrayFixture::TearDown()
{
    // Flushed first, so blocks the test queued still meet the recorders.
    flushMainThread();
    m_observer.reset();
    Alert::setPresenter({});
    UserNotifications::setSink({});
}

QStringList TrayFixture::postedNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const PostedNotification &notification : m_posted)
        names << notification.name;
    return names;
}

QList<PostedNotification> TrayFixture::posted(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    QList<PostedNotification> matching;
    for (const PostedNotification &notification : m_posted) {
        if (notification.name == name)
            matching << notification;
    }
    return matching;
}

void TrayFixture::clearPosted()
{
    QMutexLocker lock(&m_mutex);
    m_posted.clear();
}

QString TrayFixture::writeFile(const QString &name, const QByteArray &contents)
{
    // The name may contain folders; they are created under the temporary directory first.
    const QString path = m_files.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return path;
}
