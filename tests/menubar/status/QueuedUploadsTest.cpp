/*
 * Drops files through the drop routine into the real upload engine, with a fake transport in place
 * of the network, then checks what the transport was sent, what the history store wrote and which
 * notifications came out. SetUp registers the shared fake transport under the upload method "fake"
 * and saves one connection that uses it as the active one. Each drop therefore passes from the
 * routine to the engine, the transport and the store. The store file is read with the external
 * sqlite3 command, and the tests skip when that command is not on the path.
 */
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

#include <sys/stat.h>

namespace {

const QString fakeKey = QStringLiteral("fake-key");

// Reads the store file the way anyone else would: with the sqlite3 command.
QStringList querySqlite3(const QString &database, const QString &query)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {database, query});
    // Waits at most ten seconds; a timeout or a non-zero exit fails the test, yet the output is
    // still returned, one element per line with blank lines dropped.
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
        // Static, so every test shares one transport object, which the registry also keeps alive
        // through its shared pointer; it is reset to succeed before each test.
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

    // Order matters here: the folder comes before the path inside it, the path before the store,
    // and the store and engine before the controller that takes both.
    QTemporaryDir m_storeFolder;
    QString m_database = m_storeFolder.filePath("History.sqlite");
    HistoryStore m_history{m_database};
    EngineUploadStarter m_engine;
    QVAppController m_controller{m_history, m_engine};
    DropRoutine m_drops{m_engine, std::bind_front(&QVAppDelegate::showConnectionChooser, &delegate())};
    FakeTransport *m_transport = nullptr;

    void drop(const QStringList &paths)
    {
        DropPayload payload;
        payload.filePaths = paths;
        payload.itemCount = static_cast<int>(paths.size());
        m_drops.actuallyPerformDragOperation(payload, QString(), false, false);
    }

    // The notifications delivered after the first `from`, once there are `count` of them.
    QString notificationsSince(qsizetype from, qsizetype count)
    {
        // Joins every notification from index `from` on, not just `count` of them, so with from 4
        // and count 1 a stray sixth one also lands in the string and fails an exact comparison.
        EXPECT_TRUE(waitFor([&] { return delivered().size() >= from + count; }, 30000))
            << delivered().size() - from << " of " << count << " notifications";
        flushMainThread();
        QStringList texts;
        for (const DeliveredNotification &notification : delivered().mid(from))
            texts << notification.title + ": " + notification.text;
        return texts.join(" | ");
    }
};

TEST_F(QueuedUploadsTest, ThreeFilesHandedOverAtOnceAreUploadedInOrderAndEachStoredOnce)
{
    const QStringList names{"first.txt", "second.txt", "third.txt"};
    DropPayload payload;
    for (const QString &name : names)
        payload.filePaths << writeFile(name, name.toUtf8());
    payload.itemCount = 3;

    m_drops.actuallyPerformDragOperation(payload, QString(), false, false);

    // Waits for both, since three rows with files still queued, or an empty queue before the last
    // row is written, means the run is not over.
    ASSERT_TRUE(waitFor([&] { return m_history.uploadHistory().size() == 3 && queue().isEmpty(); }, 30000))
        << m_history.uploadHistory().size() << " stored, queue " << queue().join(", ").toStdString();
    flushMainThread();

    QStringList sent;
    for (const UploadValues &job : m_transport->jobs())
        sent << job.originalFilename;
    EXPECT_EQ(sent, names);
    EXPECT_EQ(querySqlite3(m_database, "SELECT originalFilename FROM Upload ORDER BY rowid"), names);
    // Together with the three names above, three distinct identifiers among rows with a payload
    // rule out a duplicate row or one stored without its payload.
    EXPECT_EQ(querySqlite3(m_database, "SELECT count(DISTINCT identifier) FROM Upload WHERE length(payload) > 0"),
              QStringList{"3"});
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(UserDefaults::standard().object(CoreSettings::connectionKeyForCurrentUploadSession.key).isValid());
    EXPECT_TRUE(alerts().isEmpty());
}

// However the last item of a queue ends, the files the queue uploaded are told once, together; a file handed over
// after it tells of itself.
TEST_F(QueuedUploadsTest, AQueueTellsOfItsFilesOnceHoweverItsLastItemEnds)
{
    struct Case
    {
        const char *what;
        QString last;
    };
    const QString pipe = m_files.filePath("PIPE");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    m_transport->failFilesNamed({"refused.txt"});
    // Three ways for the last item of a queue to end without an upload: a FIFO that is neither a
    // file nor a folder, a path never written, and a file the transport refuses.
    const QList<Case> cases = {
        {"refused as neither a file nor a folder", pipe},
        {"gone before its turn", m_files.filePath("gone.txt")},
        {"its transfer failed", writeFile("refused.txt")},
    };
    const QString first = writeFile("a.txt");
    const QString second = writeFile("b.txt");
    const QString alone = writeFile("c.txt");
    for (const Case &c : cases) {
        const qsizetype before = delivered().size();
        drop({first, second, c.last});
        EXPECT_EQ(notificationsSince(before, 1), "Success: 2 files successfully uploaded!") << c.what;
        // Dropped after the queue has ended, so it must get its own message naming the file, not a
        // count.
        drop({alone});
        EXPECT_EQ(notificationsSince(before + 1, 1), "Success: c.txt successfully uploaded!") << c.what;
        EXPECT_TRUE(queue().isEmpty()) << c.what;
    }
}

}  // namespace
