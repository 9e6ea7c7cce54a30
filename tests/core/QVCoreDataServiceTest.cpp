/*
 * Checks the upload-history store end to end: rows made from records with newUploadFromDict,
 * written with save, then read back through the full list, the popup list, search, lookup by
 * identifier and the per-upload statistics. record gives each row a date a fixed number of minutes
 * after one base moment, so the minutes argument sets the list order. StoreFault spoils the
 * history file in three ways between closing and reopening the store, which lets the tests check
 * that refused rows stay in memory, are logged, and are written once the file accepts them again.
 * The last test drives the same failure through the app controller to its alert and log line.
 */
#include "core/QVAppController.h"
#include "core/QVAppDelegate.h"
#include "core/QVCoreDataService.h"
#include "core/UploadStarter.h"
#include "platform/Alert.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "tests/core/PermissionChecks.h"
#include "tests/support/TestFiles.h"

#include <QTest>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QSize>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

namespace {

// A fixed base moment, so dates differ only by the minutes each test passes and the newest-first
// order is predictable.
const QDateTime start = QDateTime::fromString("2024-03-01T12:00:00Z", Qt::ISODate);

// The url is built from the identifier, which lets the lookup test check that the whole record
// comes back from the payload.
QVariantMap record(const QString &identifier, const QString &name, int minutes)
{
    return {{"identifier", identifier}, {"originalFilename", name}, {"url", "https://x/" + identifier},
            {"date", start.addSecs(minutes * 60)}};
}

// Keeps the store's order, so comparing these lists also checks the sorting.
QStringList identifiers(const QList<Upload> &uploads)
{
    QStringList result;
    for (const Upload &upload : uploads)
        result << upload.identifier;
    return result;
}

// Ways the history file refuses a new row for a while: each is made before the store opens and undone later.
class StoreFault
{
public:
    enum class Kind { Locked, ReadOnly, Damaged };

    StoreFault(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}
    ~StoreFault() { undo(); }

    // Must run while no store has the file open, and it needs an existing file, because the Locked
    // case opens read-write without create.
    void make()
    {
        switch (m_kind) {
        case Kind::Locked:
            // Another program holds the write lock longer than the store waits for it.
            sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_locker, SQLITE_OPEN_READWRITE, nullptr);
            // BEGIN IMMEDIATE takes the write lock at once and keeps it until undo closes the
            // connection, so every insert by the store fails while the fault lasts.
            sqlite3_exec(m_locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            break;
        case Kind::ReadOnly:
            QFile::setPermissions(m_path, QFileDevice::ReadOwner);
            m_permissions.emplace();
            break;
        case Kind::Damaged:
            // Fills the file with 8192 bytes of one character, so SQLite no longer sees a database
            // header and reports the file as not a database.
            TestFiles::write(m_path, QByteArray(8192, 'x'));
            break;
        }
    }

    // Also runs from the destructor, so it must tolerate a second call: closing a null handle is a
    // no-op in SQLite, and m_locker is cleared for that reason. A damaged file is deleted rather
    // than repaired, which is why its earlier rows are lost.
    void undo()
    {
        sqlite3_close(m_locker);
        m_locker = nullptr;
        m_permissions.reset();
        if (m_kind == Kind::ReadOnly)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (m_kind == Kind::Damaged)
            QFile::remove(m_path);
    }

private:
    Kind m_kind;
    QString m_path;
    sqlite3 *m_locker = nullptr;
    std::optional<PermissionChecks> m_permissions;
};

// Members start in declaration order, so the temporary folder exists before m_path is taken from
// it and the store opens that path. Each test gets a fresh file.
class QVCoreDataServiceTest : public testing::Test
{
protected:
    // On failure the EXPECT records it and an empty Upload is returned, so the test keeps running
    // and reports later mismatches as well.
    Upload add(const QString &identifier, const QString &name, int minutes)
    {
        const std::optional<Upload> upload = m_store->newUploadFromDict(record(identifier, name, minutes));
        EXPECT_TRUE(upload.has_value());
        return upload.value_or(Upload{});
    }

    // Joins the text of every file in the log folder, so the checks do not depend on how the log
    // names or splits its files.
    QString logText() const
    {
        QString text;
        QDirIterator files(m_logs.path(), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            file.open(QIODevice::ReadOnly);
            text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_logs;
    QString m_path = m_folder.filePath("History.sqlite");
    std::unique_ptr<QVCoreDataService> m_store = std::make_unique<QVCoreDataService>(m_path);
};

}

TEST_F(QVCoreDataServiceTest, ListsSearchAndLookUps)
{
    add("a", "photo.png", 1);
    add("b", "Été à Paris.JPG", 3);
    add("c", "Report 100%.pdf", 2);
    add("d", "notes_2024.txt", 5);
    // A row without an identifier, and below one whose payload is cleared, are left out of both
    // lists; search still finds them.
    add("", "no identifier.png", 4);
    Upload withoutPayload = add("e", "no payload.png", 6);
    withoutPayload.payload.clear();
    m_store->updateUpload(withoutPayload);
    // save returns an optional error, so an empty result means success.
    ASSERT_FALSE(m_store->save());

    // Newest first by date: d at 5 minutes, b at 3, c at 2 and a at 1; the rows at 4 and 6 minutes
    // are the hidden ones.
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList({"d", "b", "c", "a"}));
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList({"d", "b", "c", "a"}));

    struct Case {
        QString term;
        QStringList found;
    };
    // Search is expected to ignore case and accents ("ete a paris" finds "Été à Paris"), to match
    // inside names ("hot"), and to take % and _ literally. As wildcards, "_" would match every
    // name and not only notes_2024. Text shaped like SQL finds nothing, and so does an empty term.
    const QList<Case> searches = {
        {"PHOTO", {"a"}},
        {"ete a paris", {"b"}},
        {"ÉTÉ", {"b"}},
        {"hot", {"a"}},
        {"%", {"c"}},
        {"_", {"d"}},
        {"no ", {"e", ""}},  // found even when the lists leave them out
        {"'; DROP TABLE Upload; --", {}},
        {"", {}},
    };
    for (const Case &c : searches)
        EXPECT_EQ(identifiers(m_store->uploadHistoryWithSearchTerm(c.term)), c.found) << c.term.toStdString();

    EXPECT_EQ(m_store->uploadById("c")->originalFilename, "Report 100%.pdf");
    EXPECT_EQ(m_store->uploadById("c")->record()->value("url"), "https://x/c");
    EXPECT_FALSE(m_store->uploadById("missing"));
}

TEST_F(QVCoreDataServiceTest, PopoverListHoldsTheTenNewest)
{
    // Twelve rows at minutes 0 to 11. The popup keeps the ten newest (11 down to 2); the full
    // history keeps all twelve.
    for (int minute = 0; minute < 12; ++minute)
        add(QString::number(minute), "file", minute);
    m_store->save();
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()),
              QStringList({"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    EXPECT_EQ(m_store->uploadHistory().size(), 12);
}

TEST_F(QVCoreDataServiceTest, SavedRowsSurviveAReopenUnsavedOnesDoNot)
{
    add("kept", "kept.png", 1);
    m_store->save();
    add("dropped", "dropped.png", 2);
    // Reopening drops the in-memory row that was never saved. The file must also be unreadable by
    // group and others.
    m_store = std::make_unique<QVCoreDataService>(m_path);
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"kept"});
    EXPECT_EQ(QFile::permissions(m_path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(QVCoreDataServiceTest, ClearEmptiesTheStoreAndStatisticsNeedARow)
{
    add("a", "a.png", 1);
    m_store->save();
    // Taken before the clear; it is expected to stay a copy with one row instead of following the
    // store.
    const QList<Upload> before = m_store->uploadHistory();

    m_store->setBytesCache(2048, "a");
    m_store->setRequestsCache(7, "a");
    // Statistics for an identifier without a row are not kept and read back as -1.
    m_store->setBytesCache(1, "missing");
    EXPECT_EQ(m_store->bytesCacheForUpload("a"), 2048);
    EXPECT_EQ(m_store->requestsCacheForUpload("a"), 7);
    EXPECT_EQ(m_store->bytesCacheForUpload("missing"), -1);
    EXPECT_EQ(m_store->requestsCacheForUpload("missing"), -1);

    m_store->clearDatabase();
    EXPECT_EQ(before.size(), 1);
    EXPECT_TRUE(m_store->uploadHistory().isEmpty());
    EXPECT_TRUE(m_store->uploadHistoryWithSearchTerm("a").isEmpty());
    EXPECT_FALSE(m_store->uploadById("a"));
}

TEST_F(QVCoreDataServiceTest, UnreadablePayloadsAreSkippedWithALogLine)
{
    Log::setUp(m_logs.path());
    add("good", "good.png", 1);
    struct Case {
        const char *identifier;
        QByteArray payload;
    };
    // Three payloads that cannot become a record: bytes that are no archive, an archive cut to 40
    // bytes, and a well-formed archive of a list rather than a dictionary.
    const QList<Case> broken = {
        {"garbage", "not an archive at all"},
        {"truncated", KeyedArchive::archive(record("x", "x", 0)).left(40)},
        {"no dictionary", KeyedArchive::archive(QStringList{"a", "list"})},
    };
    for (const Case &c : broken) {
        Upload upload = add(c.identifier, QStringLiteral("%1.png").arg(c.identifier), 2);
        upload.payload = c.payload;
        m_store->updateUpload(upload);
    }
    m_store->save();

    // Each broken row must be missing from the full list, the popup and search alike, and each
    // gets a log line naming its identifier.
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryWithSearchTerm(".png")), QStringList{"good"});
    const QString log = logText();
    for (const Case &c : broken)
        EXPECT_TRUE(log.contains(QStringLiteral("Skipping history item %1").arg(c.identifier))) << c.identifier;
}

TEST_F(QVCoreDataServiceTest, RecordsThatCannotBeArchivedMakeNoRow)
{
    // A QSize cannot be archived, so no Upload is made and the search and lookup below find
    // nothing.
    EXPECT_FALSE(m_store->newUploadFromDict({{"identifier", "x"}, {"size", QVariant(QSize(1, 1))}}));
    EXPECT_TRUE(m_store->uploadHistoryWithSearchTerm("x").isEmpty());
    EXPECT_FALSE(m_store->uploadById("x"));
}

TEST_F(QVCoreDataServiceTest, AStoreThatCannotBeOpenedFindsNothing)
{
    // The parent folders do not exist, so the file cannot be created. The store still returns the
    // upload, save reports an error, and the reads find nothing.
    QVCoreDataService store(m_folder.filePath("missing/folder/History.sqlite"));
    const std::optional<Upload> kept = store.newUploadFromDict(record("a", "a.png", 1));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->rowId, 0);  // in memory until a file takes it
    EXPECT_TRUE(store.save().has_value());
    EXPECT_TRUE(store.uploadHistory().isEmpty());
    EXPECT_EQ(store.bytesCacheForUpload("a"), -1);
}

TEST_F(QVCoreDataServiceTest, UseFromSeveralThreadsAtOnce)
{
    // Eight threads of 25 rows each: all 200 rows must be there once they finish, even though
    // reads and saves interleave with the inserts.
    constexpr int threads = 8;
    constexpr int rowsPerThread = 25;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([this, thread] {
            for (int row = 0; row < rowsPerThread; ++row) {
                m_store->newUploadFromDict(record(QStringLiteral("%1-%2").arg(thread).arg(row), "f", row));
                m_store->uploadHistoryForPopup();
                m_store->save();
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(m_store->uploadHistory().size(), threads * rowsPerThread);
}

TEST_F(QVCoreDataServiceTest, RowsTheFileRefusesAreKeptUntilItTakesThemAgain)
{
    Log::setUp(m_logs.path());
    const struct
    {
        StoreFault::Kind kind;
        const char *reason;       // what the log names as the cause
        bool earlierRowsSurvive;  // a damaged file is replaced, its rows with it
    } cases[] = {
        {StoreFault::Kind::Locked, "database is locked", true},
        {StoreFault::Kind::ReadOnly, "attempt to write a readonly database", true},
        {StoreFault::Kind::Damaged, "file is not a database", false},
    };
    for (const auto &c : cases) {
        // Each case starts over with an empty folder and one cleanly saved row, then closes the
        // store so the fault can be applied to a file nobody holds.
        m_store.reset();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        m_store = std::make_unique<QVCoreDataService>(m_path);
        add("earlier", "earlier.png", 1);
        ASSERT_FALSE(m_store->save());
        m_store.reset();

        StoreFault fault(c.kind, m_path);
        fault.make();
        m_store = std::make_unique<QVCoreDataService>(m_path);
        const std::optional<Upload> refused = m_store->newUploadFromDict(record("refused", "refused.png", 2));
        ASSERT_TRUE(refused.has_value()) << c.reason;
        // The error text carries SQLite's own message, which is what each case's reason matches
        // against.
        const std::optional<QString> error = m_store->save();
        ASSERT_TRUE(error.has_value()) << c.reason;
        EXPECT_TRUE(error->contains(c.reason)) << error->toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("Failed to insert history item refused, it is kept until the "
                                                      "history file takes it: %1").arg(c.reason)))
            << c.reason;

        // Once the fault is undone, the next save must write both the refused row and the new one.
        // For a damaged file that happens in a new file, since undo removed the spoiled one.
        fault.undo();
        add("later", "later.png", 3);
        EXPECT_FALSE(m_store->save()) << c.reason;
        m_store = std::make_unique<QVCoreDataService>(m_path);
        // Dates at 3, 2 and 1 minutes put the newest first.
        const QStringList expected = c.earlierRowsSurvive ? QStringList{"later", "refused", "earlier"}
                                                          : QStringList{"later", "refused"};
        EXPECT_EQ(identifiers(m_store->uploadHistory()), expected) << c.reason;
    }
}

// Starts nothing: the controller only needs somewhere to hand queued files.
class NoUploads : public UploadStarter
{
public:
    // Each method does nothing, so queued files are accepted and dropped.
    void upload(const Item &) override {}
    void shorten(const QString &, bool) override {}
    QString randomName(int) override { return {}; }
};

TEST_F(QVCoreDataServiceTest, AnUploadTheHistoryRefusesIsReportedAndSavedLater)
{
    Log::setUp(m_logs.path());
    QStringList alerts;
    // Records every alert message and answers with the first button (0).
    Alert::setPresenter([&alerts](const AlertRequest &request) {
        alerts << request.message;
        return 0;
    });
    m_store.reset();
    // The file is spoiled before the store and controller open it, so the first upload's history
    // write fails.
    StoreFault fault(StoreFault::Kind::Damaged, m_path);
    fault.make();
    m_store = std::make_unique<QVCoreDataService>(m_path);
    QVAppDelegate delegate;
    NoUploads uploads;
    QVAppController controller(*m_store, uploads);

    QVariantMap first = record("first", "first.png", 1);
    first.insert("url", "https://example.com/private-link");
    controller.uploadEnd(first);
    // The alert arrives asynchronously, so this waits up to two seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&alerts] { return !alerts.isEmpty(); }, 2000));
    EXPECT_EQ(alerts, QStringList{"A fatal error occurred while saving your upload to the history"});
    const QString log = logText();
    EXPECT_TRUE(log.contains("The upload first could not be saved to the history yet")) << log.toStdString();
    EXPECT_TRUE(log.contains("file is not a database"));
    // The log must name the identifier and the SQLite reason, but not the upload's url.
    EXPECT_FALSE(log.contains("private-link"));
    EXPECT_FALSE(log.contains("Fatal error while archiving object"));

    fault.undo();
    controller.uploadEnd(record("second", "second.png", 2));
    // Leaves time for an unwanted second alert before counting; the presenter is then reset so it
    // no longer points to the local list.
    QTest::qWait(50);  // an alert would show by now
    Alert::setPresenter({});
    EXPECT_EQ(alerts.size(), 1);
    // A new store on the same file must see both uploads, newest first, so the refused one was
    // written along with the second.
    EXPECT_EQ(identifiers(QVCoreDataService(m_path).uploadHistory()), QStringList({"second", "first"}));
}
