#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppController.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "menubar/status/DropRoutine.h"
#include "menubar/status/EngineUploadStarter.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/status/TrayFixture.h"
#include "tests/support/upload/FakeTransport.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

const QString fakeKey = QStringLiteral("fake-key");

// Reads the store file the way anyone else would: with the sqlite3 command.
QStringList querySqlite3(const QString &database, const QString &query)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {database, query});
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class QueuedUploadsTest : public TrayFixture
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "the sqlite3 command is missing";
        TrayFixture::SetUp();
        static const std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
        m_transport = fake.get();
        m_transport->reset(FakeTransport::Outcome::Succeed, {30, 60, 100});
        ConnectorRegistry::shared().setTransport(QStringLiteral("fake"), fake);
        ConnectionStore &store = delegate().connectionStore();
        store.saveConnections({{fakeKey, QVariantMap{{CoreStrings::key, fakeKey}, {CoreStrings::name, "Test"},
                                                     {CoreStrings::uploadMethod, "fake"}}}});
        store.setActiveConnection(fakeKey);
        m_controller.awakeFromNib([](const QIcon &, const QIcon &) { return nullptr; });
    }

    QTemporaryDir m_storeFolder;
    QString m_database = m_storeFolder.filePath("History.sqlite");
    HistoryStore m_history{m_database};
    EngineUploadStarter m_engine;
    QVAppController m_controller{m_history, m_engine};
    DropRoutine m_drops{m_engine, std::bind_front(&QVAppDelegate::showConnectionChooser, &delegate())};
    FakeTransport *m_transport = nullptr;
};


TEST_F(QueuedUploadsTest, ThreeFilesHandedOverAtOnceAreUploadedInOrderAndEachStoredOnce)
{
    const QStringList names{"first.txt", "second.txt", "third.txt"};
    DropPayload payload;
    for (const QString &name : names)
        payload.filePaths << writeFile(name, name.toUtf8());
    payload.itemCount = 3;

    m_drops.actuallyPerformDragOperation(payload, QString(), false, false);

    ASSERT_TRUE(waitFor([&] { return m_history.uploadHistory().size() == 3 && queue().isEmpty(); }, 30000))
        << m_history.uploadHistory().size() << " stored, queue " << queue().join(", ").toStdString();
    flushMainThread();

    QStringList sent;
    for (const UploadValues &job : m_transport->jobs())
        sent << job.originalFilename;
    EXPECT_EQ(sent, names);
    EXPECT_EQ(querySqlite3(m_database, "SELECT originalFilename FROM Upload ORDER BY rowid"), names);
    EXPECT_EQ(querySqlite3(m_database, "SELECT count(DISTINCT identifier) FROM Upload WHERE length(payload) > 0"),
              QStringList{"3"});
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(UserDefaults::standard().object(CoreSettings::connectionKeyForCurrentUploadSession.key).isValid());
    EXPECT_TRUE(alerts().isEmpty());
}

}  // namespace
