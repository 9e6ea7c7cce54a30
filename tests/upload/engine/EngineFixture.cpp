/*
 * Runs whole uploads through a real QVSSHUpload against one process-wide FakeTransport, registered
 * as connection type "fake". SetUpTestSuite sets the secret, creates the delegate and registers
 * the transport once. SetUp then clears run-time keys, turns optional upload settings off and
 * empties the application-support folder. It also saves the single fake connection as active, goes
 * online, resets the transport and installs recorders that share one mutex. TearDown drains the
 * main thread before removing them.
 */
#include "tests/upload/engine/EngineFixture.h"

#include "core/CoreStrings.h"
#include "core/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "platform/Dispatch.h"
#include "platform/FileLocations.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "upload/QVSSHUpload.h"
#include "upload/QVTransportRegistry.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// One 15-second limit for every wait in the fixture.
constexpr int waitLimitMs = 15000;

}

void EngineFixture::SetUpTestSuite()
{
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    delegate();
    // The registry takes a shared_ptr, but the transport is a function-local static; the no-op
    // deleter stops the registry from ever deleting it.
    static const std::shared_ptr<FakeTransport> fake(&transport(), [](FakeTransport *) {});
    QVTransportRegistry::shared().add(QStringLiteral("fake"), fake);
}

QVAppDelegate &EngineFixture::delegate()
{
    // Built on first use and never deleted, so it outlives every test.
    static QVAppDelegate *instance = new QVAppDelegate;
    return *instance;
}

FakeTransport &EngineFixture::transport()
{
    static FakeTransport fake;
    return fake;
}

void EngineFixture::SetUp()
{
    UserDefaults &defaults = UserDefaults::standard();
    // Run-time keys an earlier test may have left are removed, so no test sees another's
    // leftovers.
    for (const QString &key : {CoreStrings::isUploading, CoreStrings::queue, CoreStrings::aborted,
                               CoreStrings::connectionKeyForCurrentUploadSession, UploadStrings::appendFilehash})
        defaults.remove(key);
    SecureDefaults &settings = SecureDefaults::shared();
    for (const QString &key :
         {UploadStrings::alwaysAskForConnection, UploadStrings::markdown, UploadStrings::shortener,
          UploadStrings::copyBeforeComplete, UploadStrings::notifications, UploadStrings::legacyScreenshotRemove})
        settings.setBool(false, key);
    // 0 turns filename randomizing off, like the booleans above.
    settings.setInteger(0, UploadStrings::randomizeFilenames);
    // Emptying the folder lets applicationSupportEntries report only what the current test left
    // behind.
    QDir(FileLocations::applicationSupportDirectory()).removeRecursively();
    delegate().setUploadInProgress({});
    delegate().setConnectionChooser({});
    saveConnections({fakeConnection()});
    setOnline(true);
    // The transport is shared by all tests, so reset() restores success and clears any failing
    // names set before.
    transport().reset(FakeTransport::Outcome::Succeed);
    {
        // Cleared under the same mutex that the recorders below lock.
        QMutexLocker lock(&m_mutex);
        m_posted.clear();
        m_alerts.clear();
        m_delivered.clear();
    }

    Alert::setPresenter([this](const AlertRequest &request) {
        QMutexLocker lock(&m_mutex);
        m_alerts << request;
        return 0;
    });
    UserNotifications::setSink([this](const QString &title, const QString &text) {
        QMutexLocker lock(&m_mutex);
        m_delivered << DeliveredNotification{title, text};
    });
    m_observer = NotificationCenter::defaultCenter().addObserver({}, [this](const Notification &notification) {
        QMutexLocker lock(&m_mutex);
        // Records the thread of each post, so tests can tell main-thread posts from worker posts.
        m_posted << PostedNotification{notification.name, notification.userInfo, Dispatch::isMainThread()};
    });
}

void EngineFixture::TearDown()
{
    flushMainThread();
    m_observer.reset();
    Alert::setPresenter({});
    UserNotifications::setSink({});
}

QVariantMap EngineFixture::fakeConnection(const QString &key)
{
    return {{CoreStrings::key, key},
            {CoreStrings::name, QStringLiteral("Test")},
            {CoreStrings::uploadMethod, QStringLiteral("fake")}};
}

void EngineFixture::saveConnections(const QList<QVariantMap> &records)
{
    QVariantMap connections;
    // Records are keyed by their own key field, so of two records with the same key, the later one
    // is kept.
    for (const QVariantMap &record : records)
        connections.insert(record.value(CoreStrings::key).toString(), record);
    delegate().connectionStore().saveConnections(connections);
    // The first record becomes active; with no records, the active key is set to an empty string.
    delegate().connectionStore().setActiveConnection(
        records.isEmpty() ? QString() : records.first().value(CoreStrings::key).toString());
}

void EngineFixture::setOnline(bool online)
{
    Reachability::shared().forceStatus(online ? Reachability::Status::ReachableViaWan
                                              : Reachability::Status::NotReachable);
    delegate().reachabilityCheck();
}

QString EngineFixture::writeFile(const QString &name, const QByteArray &content)
{
    // The name may contain folders; they are created under the temporary directory first.
    const QString path = m_items.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

QString EngineFixture::writeImage(const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_items.filePath(name);
    // The format follows the name's suffix; for example, "shot.png" is saved as PNG.
    image.save(path);
    return path;
}

std::shared_ptr<QVSSHUpload> EngineFixture::upload(const QString &path, const QString &key,
                                                   const std::function<void(QVSSHUpload &)> &configure)
{
    std::shared_ptr<QVSSHUpload> engine = QVSSHUpload::create();
    // configure runs before upload(), so the flags it sets apply to this upload.
    if (configure)
        configure(*engine);
    engine->upload(path, key);
    return engine;
}

void EngineFixture::waitUntilDone(const std::shared_ptr<QVSSHUpload> &engine)
{
    // The caller's pointer counts as one; while a pending step still holds the engine the count is
    // 2 or more, and the wait goes on.
    EXPECT_TRUE(waitFor([&engine] { return engine.use_count() == 1; }));
    // Then runs what those holders queued on the main thread.
    flushMainThread();
}

bool EngineFixture::waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, waitLimitMs);
}

// Blocks queued on the main thread run in order, so once this one has run, every earlier one has.
void EngineFixture::flushMainThread()
{
    // The flag is shared with the block, so a block that runs after a timed-out wait still writes
    // to live memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Dispatch::main([done] { *done = true; });
    // qWaitFor processes events on this thread, which lets the queued block run when this is the
    // main thread.
    EXPECT_TRUE(QTest::qWaitFor([done] { return done->load(); }, waitLimitMs));
}

QList<PostedNotification> EngineFixture::posted(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    QList<PostedNotification> matching;
    for (const PostedNotification &notification : m_posted) {
        if (notification.name == name)
            matching << notification;
    }
    return matching;
}

QStringList EngineFixture::postedNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const PostedNotification &notification : m_posted)
        names << notification.name;
    return names;
}

QList<AlertRequest> EngineFixture::alerts() const
{
    QMutexLocker lock(&m_mutex);
    return m_alerts;
}

QList<DeliveredNotification> EngineFixture::delivered() const
{
    QMutexLocker lock(&m_mutex);
    return m_delivered;
}

QStringList EngineFixture::applicationSupportEntries()
{
    const QString folder = FileLocations::applicationSupportDirectory();
    QStringList entries;
    // Walks subfolders and includes hidden entries, skipping only "." and "..".
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries << walk.next().mid(folder.size());
    // Sorted, so tests can compare against a fixed list whatever order the walk took.
    entries.sort();
    return entries;
}
