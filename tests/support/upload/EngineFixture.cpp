/*
 * Shared setup for upload engine tests. One host and one fake transport live for the whole suite,
 * while SetUp resets settings, connections, the application-support folder and the transport
 * before each test. Uploads run on pool threads and report back to the main thread, so the waiting
 * helpers process events while polling, then flush the main thread before a test looks at results.
 * TearDown drains the global pools before recording stops, so no upload from one test posts into
 * the next.
 */
#include "tests/support/upload/EngineFixture.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/QVUpload.h"
#include "core/SecureDefaults.h"
#include "platform/base/Dispatch.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/MainThread.h"
#include "tests/support/TestFiles.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/TransportUploadDeleter.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTest>

namespace {

// Long enough for a busy two-core machine under the sanitizers; only a wait that fails takes it all.
constexpr int waitLimitMs = 60000;

}

void EngineFixture::SetUpTestSuite()
{
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    // The no-op deleter matters because the registry holds a shared_ptr while the function-local
    // static owns the transport; the pointer must never delete it.
    static const std::shared_ptr<FakeTransport> fake(&transport(), [](FakeTransport *) {});
    ConnectorRegistry::shared().setTransport(QStringLiteral("fake"), fake);
}

FakeUploadHost &EngineFixture::host()
{
    // Never deleted, so it stays alive through the program's static destruction.
    static FakeUploadHost *instance = new FakeUploadHost;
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
    // Clears the upload session keys, so no queue, abort or busy flag from an earlier test carries
    // over.
    for (const QString &key : {CoreSettings::isUploading.key, CoreSettings::queue.key, CoreSettings::aborted.key,
                               CoreSettings::connectionKeyForCurrentUploadSession.key, UploadSettings::appendFilehash.key})
        defaults.remove(key);
    SecureDefaults &settings = SecureDefaults::shared();
    // Every optional upload behaviour is switched off; a test turns on only what it checks.
    for (const Setting<bool> *setting :
         {&UploadSettings::alwaysAskForConnection, &UploadSettings::markdown, &UploadSettings::shortener,
          &UploadSettings::copyBeforeComplete, &CoreSettings::notifications, &UploadSettings::legacyScreenshotRemove,
          &UploadSettings::landingPage, &UploadSettings::landingPageDefaultDesign, &CoreSettings::omitLandingPage})
        settings.setValue(*setting, false);
    settings.setValue(UploadSettings::randomizeFilenames, 0);
    // Removed whole, so applicationSupportEntries shows only what this test left.
    QDir(FileLocations::applicationSupportDirectory()).removeRecursively();
    UploadHost::install(&host());
    host().setUploadInProgress({});
    host().setConnectionChooser({});
    // One fake connection is saved and made active, so upload with the default key finds it.
    saveConnections({fakeConnection()});
    setOnline(true);
    // Clears recorded jobs, bytes, deletes and failing names, and makes every upload succeed by
    // default.
    transport().reset(FakeTransport::Outcome::Succeed);
    startRecording();
}

void EngineFixture::TearDown()
{
    // An upload tells its notification on its pooled thread after the record a test waits for, and some tests do not
    // wait for their uploads at all: they end before the recorder goes, not in the next test or at the program's end.
    EXPECT_EQ(Dispatch::finishGlobalWork(waitLimitMs), 0) << "uploads still running after the test";
    // Runs after the pools drain, so what their last tasks posted to the main thread is delivered
    // while recording is still on.
    flushMainThread();
    stopRecording();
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
    // Keyed by each record's key, so a duplicate key keeps the last record.
    for (const QVariantMap &record : records)
        connections.insert(record.value(CoreStrings::key).toString(), record);
    host().connectionStore().saveConnections(connections);
    // The first record becomes active; an empty list leaves no active connection.
    host().connectionStore().setActiveConnection(
        records.isEmpty() ? QString() : records.first().value(CoreStrings::key).toString());
}

void EngineFixture::setOnline(bool online)
{
    host().setOnline(online);
}

QString EngineFixture::writeFile(const QString &name, const QByteArray &content)
{
    // m_items is a fresh temporary folder for each test's fixture object, so file names never
    // collide across tests.
    const QString path = m_items.filePath(name);
    TestFiles::write(path, content);
    return path;
}

QString EngineFixture::writeImage(const QString &name, QSize size)
{
    // Filled with one colour: QSize(4, 3) gives a 4x3 image. save picks the format from the suffix
    // of name.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_items.filePath(name);
    image.save(path);
    return path;
}

std::shared_ptr<UploadEngine> EngineFixture::upload(const QString &path, const QString &key,
                                                   const std::function<void(UploadEngine &)> &configure)
{
    std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    // configure runs before upload, so the engine's flags are in place when it starts.
    if (configure)
        configure(*engine);
    engine->upload(path, key);
    return engine;
}

void EngineFixture::waitUntilDone(const std::shared_ptr<UploadEngine> &engine)
{
    // The engine's pool work and completion hold their own references, so a use_count of 1 means
    // only the caller's reference is left.
    EXPECT_TRUE(waitFor([&engine] { return engine.use_count() == 1; }));
    flushMainThread();
}

void EngineFixture::waitUntilDone(const std::weak_ptr<const TestAndDeleteFrame> &frame)
{
    EXPECT_TRUE(waitFor([&frame] { return frame.expired(); }));
    flushMainThread();
}

std::optional<bool> EngineFixture::deleteFromServer(const QVariantMap &record)
{
    QList<bool> answers;
    // A temporary upload record with a transport deleter; the callback appends every answer it
    // gets.
    QVUpload(record, {host().connectionStore(), std::make_shared<TransportUploadDeleter>(host().connectionStore()), {}})
        .deleteFromServer([&answers](bool deleted) { answers.append(deleted); });
    // Waits for the first answer, then flushes, so a second answer already queued is counted as
    // well.
    waitFor([&answers] { return !answers.isEmpty(); });
    flushMainThread();
    // More than one answer fails the test; no answer gives nullopt.
    EXPECT_LE(answers.size(), 1);
    return answers.isEmpty() ? std::nullopt : std::optional<bool>(answers.first());
}

bool EngineFixture::waitFor(const std::function<bool()> &condition)
{
    // Processes events while polling, so main-thread work posted by uploads runs during the wait.
    return QTest::qWaitFor(condition, waitLimitMs);
}

void EngineFixture::flushMainThread()
{
    MainThread::flush(waitLimitMs);
}

QStringList EngineFixture::applicationSupportEntries()
{
    const QString folder = FileLocations::applicationSupportDirectory();
    QStringList entries;
    // Lists files and folders, hidden ones included, recursively.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries << walk.next().mid(folder.size());
    // Sorted so tests can compare lists whatever order the walk takes.
    entries.sort();
    return entries;
}
