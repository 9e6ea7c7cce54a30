/*
 * Checks HistoryStore against a real SQLite file in a temporary folder: newest-first lists, folded
 * search, the window's ids-then-rows listing, tables of an earlier layout, reopening, statistics,
 * clearing, unreadable payloads, use from several threads and lazy opening. StoreFault makes the
 * file refuse writes in five ways (a lock held elsewhere, read-only permissions, garbage contents,
 * a full or failing disk through FailingDisk) before a store opens on it. The fault tests then
 * check that refused rows stay in memory, outlive the program in History-unsaved.plist and come
 * back exactly once after the fault is undone. The last test drives two of these faults through
 * QVAppController and checks its alert and log lines.
 */
#include "core/app/QVAppController.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "core/app/UploadStarter.h"
#include "platform/desktop/Alert.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/plist/PropertyList.h"
#include "tests/core/history/FailingDisk.h"
#include "tests/core/history/PermissionChecks.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QSize>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <thread>

namespace {

// One fixed base time, so row dates, and with them every expected order, depend only on the
// minutes each test passes.
const QDateTime start = QDateTime::fromString("2024-03-01T12:00:00Z", Qt::ISODate);

// The dictionary the store archives into a payload; the date is the base time plus minutes, for
// example 3 gives 180 seconds later, so a larger minutes value comes earlier in newest-first
// lists.
QVariantMap record(const QString &identifier, const QString &name, int minutes)
{
    return {{"identifier", identifier},
            {"originalFilename", name},
            {"url", "https://x/" + identifier},
            {"date", start.addSecs(minutes * 60)}};
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which never equals the contents a test
    // wrote.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of uploads, so each comparison checks the order as well as the members.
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
    // Locked and ReadOnly leave the rows in place; Damaged replaces the file's contents; DiskFull
    // and DiskFailing make writes fail only through FailingDisk.
    enum class Kind { Locked, ReadOnly, Damaged, DiskFull, DiskFailing };

    StoreFault(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}
    // Undoing in the destructor also releases the lock and restores the file when an ASSERT ends a
    // case early.
    ~StoreFault() { undo(); }

    void make()
    {
        switch (m_kind) {
        case Kind::Locked:
            // Another program holds the write lock longer than the store waits for it.
            sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_locker, SQLITE_OPEN_READWRITE, nullptr);
            // BEGIN IMMEDIATE takes the write lock at once on this second connection, and the
            // store's writes see it until undo closes the connection.
            sqlite3_exec(m_locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            break;
        case Kind::ReadOnly:
            QFile::setPermissions(m_path, QFileDevice::ReadOwner);
            m_permissions.emplace();
            break;
        case Kind::Damaged:
            // 8192 bytes of 'x' carry no SQLite header, so SQLite reports "file is not a database"
            // when the store uses it.
            TestFiles::write(m_path, QByteArray(8192, 'x'));
            break;
        case Kind::DiskFull:
            // FailingDisk only reaches connections opened after it is registered, so make must
            // come before the store is created.
            m_disk.emplace(SQLITE_FULL);
            break;
        case Kind::DiskFailing:
            m_disk.emplace(SQLITE_IOERR_WRITE);
            break;
        }
    }

    void undo()
    {
        // sqlite3_close accepts null, so undo can run for every kind, and once more from the
        // destructor.
        sqlite3_close(m_locker);
        m_locker = nullptr;
        m_permissions.reset();
        // Ending the FailingDisk sets its code back to SQLITE_OK, so later writes reach the disk.
        m_disk.reset();
        // Gives the owner write access back, so the store can write again and the temporary folder
        // can be removed.
        if (m_kind == Kind::ReadOnly)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Without the damaged file the store builds a new one, and the rows written earlier are
        // gone with it.
        if (m_kind == Kind::Damaged)
            QFile::remove(m_path);
    }

private:
    Kind m_kind;
    QString m_path;
    sqlite3 *m_locker = nullptr;
    std::optional<PermissionChecks> m_permissions;
    std::optional<FailingDisk> m_disk;
};

class HistoryStoreTest : public testing::Test
{
protected:
    // A refused record yields a default Upload, so the test goes on after the failed expectation
    // instead of crashing.
    Upload add(const QString &identifier, const QString &name, int minutes)
    {
        const std::optional<Upload> upload = m_store->newUploadFromDict(record(identifier, name, minutes));
        EXPECT_TRUE(upload.has_value());
        return upload.value_or(Upload{});
    }

    // Names a search must fold (case, accents, LIKE's wild cards), a row without an identifier and one without a
    // payload, which the lists leave out.
    void addSearchedRows()
    {
        // Minutes 1, 3, 2 and 5 make the listed order d, b, c, a; e (minute 6) and the row without
        // identifier (minute 4) are newer but only a search finds them.
        add("a", "photo.png", 1);
        add("b", "Été à Paris.JPG", 3);
        add("c", "Report 100%.pdf", 2);
        add("d", "notes_2024.txt", 5);
        add("", "no identifier.png", 4);
        Upload withoutPayload = add("e", "no payload.png", 6);
        // Saved through updateUpload, so the row keeps its identifier and name but has no archive.
        withoutPayload.payload.clear();
        m_store->updateUpload(withoutPayload);
    }

    QString logText() const
    {
        // Reads every file in the log folder, so the check does not depend on how the log names
        // its files.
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
    // Members are set up in declaration order: m_folder exists before m_path is built from it, and
    // m_store is made from m_path.
    QString m_path = m_folder.filePath("History.sqlite");
    // Making the store doesn't touch the file; it is opened by the first operation.
    std::unique_ptr<HistoryStore> m_store = std::make_unique<HistoryStore>(m_path);
};

TEST_F(HistoryStoreTest, ListsSearchAndLookUps)
{
    addSearchedRows();
    // save returns an error message only on failure, so false means every row was written.
    ASSERT_FALSE(m_store->save());

    // d (minute 5), b (3), c (2), a (1): newest first, leaving out e and the row without
    // identifier.
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList({"d", "b", "c", "a"}));
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList({"d", "b", "c", "a"}));

    struct Case
    {
        QString term;
        QStringList found;
    };
    // The search folds case and accents, matches % and _ as characters rather than LIKE wild
    // cards, and matches inside names ("hot" in photo). The quoted statement must find nothing and
    // leave the table whole for the lookups below, and an empty term finds nothing.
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

    // uploadById reads the row back from the file, and record decodes its payload into the
    // dictionary that add was given.
    EXPECT_EQ(m_store->uploadById("c")->originalFilename, "Report 100%.pdf");
    EXPECT_EQ(m_store->uploadById("c")->record()->value("url"), "https://x/c");
    EXPECT_FALSE(m_store->uploadById("missing"));
}

// The window's list reads ids first and rows later; it lists and finds what the store's own lists and search do,
// in the same order, rows renamed since and rows the lists skip included.
TEST_F(HistoryStoreTest, TheWindowsListingAndSearch)
{
    addSearchedRows();
    Upload unreadable = add("f", "broken.png", 0);
    // Bytes that are no archive: the window's list still shows this row, last, as it is the oldest
    // (minute 0).
    unreadable.payload = "not an archive";
    m_store->updateUpload(unreadable);
    Upload renamed = add("g", "old name.png", 7);
    // Renamed after it was added, so search must match the new name and never "old name".
    renamed.originalFilename = "Ünïcode Ñame.png";
    m_store->updateUpload(renamed);
    // Of two rows of the same date the later one comes first, whatever their names.
    add("h1", "same minute b.png", 8);
    add("h2", "same minute a.png", 8);
    ASSERT_FALSE(m_store->save());

    struct Case
    {
        QString term;
        QStringList listed;
    };
    // A null term lists every row with an identifier and a payload, newest first: h2 and h1 (8), g
    // (7), d, b, c, a, then f (0). ".png" also finds e (6) and the row without identifier (4) but
    // not d, b or c, whose names end otherwise.
    const QList<Case> cases = {
        {QString(), {"h2", "h1", "g", "d", "b", "c", "a", "f"}},
        {"PHOTO", {"a"}},
        {"ete a paris", {"b"}},
        {"ÉTÉ", {"b"}},
        {"hot", {"a"}},
        {"%", {"c"}},
        {"_", {"d"}},
        {"no ", {"e", ""}},
        {"old name", {}},
        {"unicode name", {"g"}},
        {"SAME", {"h2", "h1"}},
        {".png", {"h2", "h1", "g", "e", "", "a", "f"}},
        {"'; DROP TABLE Upload; --", {}},
    };
    for (const Case &c : cases) {
        // rowIds gives only ids; uploadsUnread then reads those rows, in that order, without their
        // payloads.
        const QList<qint64> ids = m_store->listing().rowIds(c.term);
        const QList<Upload> rows = m_store->uploadsUnread(ids);
        EXPECT_EQ(identifiers(rows), c.listed) << c.term.toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            // Row and id line up by position, which is how the window pairs them.
            EXPECT_EQ(rows.at(i).rowId, ids.at(i));
            EXPECT_TRUE(rows.at(i).payload.isEmpty()) << "the list reads payloads itself";
        }
    }
    const QList<qint64> photo = m_store->listing().rowIds("photo");
    m_store->deleteObject(*m_store->uploadById("a"));
    const QList<Upload> gone = m_store->uploadsUnread(photo);
    ASSERT_EQ(gone.size(), 1);
    // The deleted row still comes back, with row id 0, so a list made before the delete keeps its
    // length.
    EXPECT_EQ(gone.first().rowId, 0) << "a row deleted since the list was made";
}

// A store written before the search kept folded names is found by the same search once opened.
TEST_F(HistoryStoreTest, AStoreOfAnEarlierVersionIsSearchedAlike)
{
    // The store is closed and its file removed, so a table of the earlier layout can be written
    // directly.
    m_store.reset();
    QFile::remove(m_path);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
    // These columns only, with none for folded names; the store must still search the rows by
    // folded name once it opens them.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Upload (cache_bytes INTEGER NOT NULL DEFAULT 0,"
                           " cache_requests INTEGER NOT NULL DEFAULT 0, date REAL, identifier TEXT,"
                           " originalFilename TEXT, payload BLOB, restrictedUrl TEXT, trackingUrl TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QList<std::pair<QString, QString>> rows = {{"a", "Été.png"}, {"b", "notes.txt"}, {"c", QString()}};
    for (int i = 0; i < rows.size(); ++i) {
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Upload (date, identifier, originalFilename, payload) VALUES (?, ?, ?, ?)",
                           -1, &insert, nullptr);
        const QByteArray identifier = rows.at(i).first.toUtf8();
        const QByteArray name = rows.at(i).second.toUtf8();
        const QByteArray payload = KeyedArchive::archive(record(rows.at(i).first, rows.at(i).second, i));
        // Seconds since the epoch in a REAL column; i is also the minute, so c (i = 2) is newest.
        sqlite3_bind_double(insert, 1, double(start.addSecs(i * 60).toSecsSinceEpoch()));
        // SQLITE_TRANSIENT has SQLite copy the bytes when they are bound.
        sqlite3_bind_text(insert, 2, identifier.constData(), -1, SQLITE_TRANSIENT);
        // c keeps a NULL originalFilename and must still be listed.
        if (!rows.at(i).second.isNull())
            sqlite3_bind_text(insert, 3, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);

    // Opening the store on this file is when it meets the earlier layout.
    m_store = std::make_unique<HistoryStore>(m_path);
    EXPECT_EQ(identifiers(m_store->uploadsUnread(m_store->listing().rowIds("ete"))), QStringList{"a"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryWithSearchTerm("NOTES")), QStringList{"b"});
    // c, b, a: by date alone, the row with a NULL name included.
    EXPECT_EQ(identifiers(m_store->uploadsUnread(m_store->listing().rowIds(QString()))), QStringList({"c", "b", "a"}));
    add("d", "été 2.png", 5);
    EXPECT_FALSE(m_store->save());
    // A row added after the upgrade is folded the same way: "ETE" finds d (minute 5) and then a
    // (minute 0).
    EXPECT_EQ(identifiers(m_store->uploadsUnread(m_store->listing().rowIds("ETE"))), QStringList({"d", "a"}));
}

TEST_F(HistoryStoreTest, PopoverListHoldsTheTenNewest)
{
    // Twelve rows at minutes 0 to 11: the popup keeps the ten newest, 11 down to 2, and the full
    // history keeps all twelve.
    for (int minute = 0; minute < 12; ++minute)
        add(QString::number(minute), "file", minute);
    m_store->save();
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()),
              QStringList({"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    EXPECT_EQ(m_store->uploadHistory().size(), 12);
}

TEST_F(HistoryStoreTest, SavedRowsSurviveAReopenUnsavedOnesDoNot)
{
    add("kept", "kept.png", 1);
    m_store->save();
    add("dropped", "dropped.png", 2);
    // Replacing the store without a save loses the row added since the last save.
    m_store = std::make_unique<HistoryStore>(m_path);
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"kept"});
    // Neither group nor others may read the history file.
    EXPECT_EQ(QFile::permissions(m_path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(HistoryStoreTest, ClearEmptiesTheStoreAndStatisticsNeedARow)
{
    add("a", "a.png", 1);
    m_store->save();
    const QList<Upload> before = m_store->uploadHistory();

    m_store->setBytesCache(2048, "a");
    m_store->setRequestsCache(7, "a");
    // No row has this identifier, so nothing is stored and both reads give -1.
    m_store->setBytesCache(1, "missing");
    EXPECT_EQ(m_store->bytesCacheForUpload("a"), 2048);
    EXPECT_EQ(m_store->requestsCacheForUpload("a"), 7);
    EXPECT_EQ(m_store->bytesCacheForUpload("missing"), -1);
    EXPECT_EQ(m_store->requestsCacheForUpload("missing"), -1);

    m_store->clearDatabase();
    // before was returned ahead of the clear; clearing the database leaves that list as it was.
    EXPECT_EQ(before.size(), 1);
    EXPECT_TRUE(m_store->uploadHistory().isEmpty());
    EXPECT_TRUE(m_store->uploadHistoryWithSearchTerm("a").isEmpty());
    EXPECT_FALSE(m_store->uploadById("a"));
}

TEST_F(HistoryStoreTest, UnreadablePayloadsAreSkippedWithALogLine)
{
    // Logging goes to this test's own folder, so logText holds only its lines.
    Log::setUp(m_logs.path());
    add("good", "good.png", 1);
    struct Case
    {
        const char *identifier;
        QByteArray payload;
    };
    // Bytes that are no archive, an archive cut to its first 40 bytes, and a whole archive whose
    // root is a list rather than a dictionary.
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

    // Each broken row is left out of all three lists, even a search that matches its name, and is
    // named in the log.
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryWithSearchTerm(".png")), QStringList{"good"});
    const QString log = logText();
    for (const Case &c : broken)
        EXPECT_TRUE(log.contains(QStringLiteral("Skipping history item %1").arg(c.identifier))) << c.identifier;
}

TEST_F(HistoryStoreTest, RecordsThatCannotBeArchivedMakeNoRow)
{
    // A QSize cannot be archived, so no Upload is returned and the file gets no row.
    EXPECT_FALSE(m_store->newUploadFromDict({{"identifier", "x"}, {"size", QVariant(QSize(1, 1))}}));
    EXPECT_TRUE(m_store->uploadHistoryWithSearchTerm("x").isEmpty());
    EXPECT_FALSE(m_store->uploadById("x"));
}

TEST_F(HistoryStoreTest, AStoreThatCannotBeOpenedFindsNothing)
{
    // The folder doesn't exist, so SQLite cannot create the file.
    HistoryStore store(m_folder.filePath("missing/folder/History.sqlite"));
    const std::optional<Upload> kept = store.newUploadFromDict(record("a", "a.png", 1));
    ASSERT_TRUE(kept.has_value());
    // A row gets its row id only once a file holds it.
    EXPECT_EQ(kept->rowId, 0);  // in memory until a file takes it
    // The row stays in memory while save reports the error, so reads of the file find nothing and
    // statistics give -1.
    EXPECT_TRUE(store.save().has_value());
    EXPECT_TRUE(store.uploadHistory().isEmpty());
    EXPECT_EQ(store.bytesCacheForUpload("a"), -1);
}

TEST_F(HistoryStoreTest, UseFromSeveralThreadsAtOnce)
{
    // 8 threads of 25 rows each, 200 in all, with identifiers such as "3-7" that never repeat, so
    // any row lost by the interleaved adds, reads and saves shows in the count.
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

TEST_F(HistoryStoreTest, RowsTheFileRefusesAreKeptUntilItTakesThemAgain)
{
    Log::setUp(m_logs.path());
    // The lock, read-only and damaged faults refuse the insert itself, so the row is named in the
    // log line.
    const QString refusedAtInsert =
        "Failed to insert history item refused, it is kept until the history file takes it: ";
    // A disk that refuses the commit rolls the whole transaction back.
    const QString rolledBack =
        "1 new history item(s) were rolled back, they are kept until the history file takes them: ";
    const struct
    {
        StoreFault::Kind kind;
        const char *reason;  // what the log names as the cause
        QString logLine;  // before the reason
        bool earlierRowsSurvive;  // a damaged file is replaced, its rows with it
    } cases[] = {
        {StoreFault::Kind::Locked, "database is locked", refusedAtInsert, true},
        {StoreFault::Kind::ReadOnly, "attempt to write a readonly database", refusedAtInsert, true},
        {StoreFault::Kind::Damaged, "file is not a database", refusedAtInsert, false},
        {StoreFault::Kind::DiskFull, "database or disk is full", rolledBack, true},
        {StoreFault::Kind::DiskFailing, "disk I/O error", rolledBack, true},
    };
    // Each case starts from an empty folder with one saved row, and closes that store so the fault
    // is in place before the next store opens.
    for (const auto &c : cases) {
        m_store.reset();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        m_store = std::make_unique<HistoryStore>(m_path);
        add("earlier", "earlier.png", 1);
        ASSERT_FALSE(m_store->save());
        m_store.reset();

        StoreFault fault(c.kind, m_path);
        fault.make();
        // Opened after make, so this store's connection meets the lock, the permissions, the bad
        // contents or FailingDisk.
        m_store = std::make_unique<HistoryStore>(m_path);
        const std::optional<Upload> refused = m_store->newUploadFromDict(record("refused", "refused.png", 2));
        ASSERT_TRUE(refused.has_value()) << c.reason;
        const std::optional<QString> error = m_store->save();
        ASSERT_TRUE(error.has_value()) << c.reason;
        EXPECT_TRUE(error->contains(c.reason)) << error->toStdString();
        EXPECT_TRUE(logText().contains(c.logLine + c.reason)) << c.reason;
        // The refused row lives only in memory, and uploadById doesn't find it there.
        EXPECT_FALSE(m_store->uploadById("refused")) << c.reason;

        fault.undo();
        add("later", "later.png", 3);
        // With the fault gone, this save writes the kept row together with the new one.
        EXPECT_FALSE(m_store->save()) << c.reason;
        // A new store reads the file itself: later (3), refused (2), earlier (1), newest first.
        m_store = std::make_unique<HistoryStore>(m_path);
        const QStringList expected =
            c.earlierRowsSurvive ? QStringList{"later", "refused", "earlier"} : QStringList{"later", "refused"};
        EXPECT_EQ(identifiers(m_store->uploadHistory()), expected) << c.reason;
    }
}

// The program makes its store before it answers on the endpoint and opens the file after: making one touches nothing.
TEST_F(HistoryStoreTest, TheFileIsOpenedByOpenOrTheFirstOperation)
{
    const struct
    {
        const char *what;
        std::function<void(HistoryStore &)> use;
    } cases[] = {
        {"open", [](HistoryStore &store) { store.open(); }},
        {"a query", [](HistoryStore &store) { store.uploadHistoryForPopup(); }},
        {"a new row", [](HistoryStore &store) { store.newUploadFromDict(record("new", "new.png", 1)); }},
        {"a save", [](HistoryStore &store) { store.save(); }},
    };
    for (const auto &c : cases) {
        // A path of its own for each case, so no earlier case has made the file.
        const QString path = m_folder.filePath(QStringLiteral("%1.sqlite").arg(c.what));
        HistoryStore store(path);
        // Creating the store must leave the file absent until the call below.
        EXPECT_FALSE(QFile::exists(path)) << c.what;
        c.use(store);
        EXPECT_TRUE(QFile::exists(path)) << c.what;
    }
}

TEST_F(HistoryStoreTest, KeptRowsOutliveTheProgramAndComeBackOnce)
{
    // Where the store keeps, beside the database, rows that it could not save.
    const QString keptFile = m_folder.filePath("History-unsaved.plist");
    const StoreFault::Kind kinds[] = {StoreFault::Kind::DiskFull, StoreFault::Kind::DiskFailing,
                                      StoreFault::Kind::ReadOnly, StoreFault::Kind::Damaged};
    for (const StoreFault::Kind kind : kinds) {
        const int kindNumber = static_cast<int>(kind);
        m_store.reset();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        m_store = std::make_unique<HistoryStore>(m_path);
        // open creates the file, so the ReadOnly and Damaged faults have one to change.
        m_store->open();
        m_store.reset();
        StoreFault fault(kind, m_path);
        fault.make();
        m_store = std::make_unique<HistoryStore>(m_path);
        add("second", "second.png", 2);
        add("first", "first.png", 1);
        EXPECT_TRUE(m_store->save().has_value()) << kindNumber;
        ASSERT_TRUE(QFile::exists(keptFile)) << kindNumber;
        // Only the owner may read or write the kept rows.
        EXPECT_EQ(TestFiles::mode(keptFile), 0600u) << kindNumber;

        // The program ends and starts again while the fault lasts, then once it is gone.
        m_store = std::make_unique<HistoryStore>(m_path);
        // While the fault lasts, a new store still cannot take the kept rows, so its history stays
        // empty and the kept file stays.
        EXPECT_TRUE(m_store->uploadHistory().isEmpty()) << kindNumber;
        m_store.reset();
        fault.undo();
        // Copied before the next store takes the rows and removes the file, so the crash below can
        // be replayed with the same bytes.
        const QByteArray keptRows = contentsOf(keptFile);
        m_store = std::make_unique<HistoryStore>(m_path);
        EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList({"second", "first"})) << kindNumber;
        // The kept file is removed once its rows are in the database.
        EXPECT_FALSE(QFile::exists(keptFile)) << kindNumber;

        // A run that ended after writing them, before it could remove the file, does not bring them twice.
        m_store.reset();
        // The database already holds these rows, so the store must recognise them instead of
        // adding them again.
        TestFiles::write(keptFile, keptRows);
        m_store = std::make_unique<HistoryStore>(m_path);
        // Still exactly two rows, and the file is gone again.
        EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList({"second", "first"})) << kindNumber;
        EXPECT_FALSE(QFile::exists(keptFile)) << kindNumber;
    }
}

TEST_F(HistoryStoreTest, AnUnreadableFileOfKeptRowsIsSetAside)
{
    Log::setUp(m_logs.path());
    const QString keptFile = m_folder.filePath("History-unsaved.plist");
    add("stored", "stored.png", 1);
    ASSERT_FALSE(m_store->save());
    m_store.reset();
    const struct
    {
        const char *what;
        QByteArray contents;
    } cases[] = {
        {"no property list", "not a property list"},
        {"no list", PropertyList::toBinary(QVariantMap{{"payload", QByteArray("x")}})},
        {"a row without payload", PropertyList::toBinary(QVariantList{QVariantMap{{"identifier", "x"}}})},
        {"a row that is no dictionary", PropertyList::toBinary(QVariantList{QStringLiteral("row")})},
    };
    for (const auto &c : cases) {
        QDir folder(m_folder.path());
        // Removes the last case's kept file and set-aside copies, so exactly one copy can be found
        // afterwards.
        for (const QString &name : folder.entryList({"History-unsaved.plist*"}))
            folder.remove(name);
        // The unreadable file is in place before the store opens, which is when kept rows are read
        // back.
        TestFiles::write(keptFile, c.contents);
        m_store = std::make_unique<HistoryStore>(m_path);
        EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"stored"}) << c.what;
        // The bad file is renamed to a name starting with History-unsaved.plist.unreadable-, with
        // its bytes unchanged.
        const QStringList aside = folder.entryList({"History-unsaved.plist.unreadable-*"});
        ASSERT_EQ(aside.size(), 1) << c.what;
        EXPECT_EQ(contentsOf(folder.filePath(aside.first())), c.contents) << c.what;
        EXPECT_FALSE(QFile::exists(keptFile)) << c.what;
        // The log says the file couldn't be read, while the stored row still lists.
        EXPECT_TRUE(logText().contains("cannot be read")) << c.what;
        m_store.reset();
    }
}

// Starts nothing: the controller only needs somewhere to hand queued files.
class NoUploads : public UploadStarter
{
public:
    void upload(const Item &) override {}
    void shorten(const QString &, bool) override {}
    QString randomName(int) override { return {}; }
};

TEST_F(HistoryStoreTest, AnUploadTheHistoryRefusesIsReportedAndSavedLater)
{
    Log::setUp(m_logs.path());
    QStringList alerts;
    // Collects each alert's message instead of showing it, so the test can count and compare them.
    Alert::setPresenter([&alerts](const AlertRequest &request) {
        alerts << request.message;
        return 0;
    });
    const struct
    {
        StoreFault::Kind kind;
        const char *reason;
    } cases[] = {
        {StoreFault::Kind::Damaged, "file is not a database"},
        {StoreFault::Kind::DiskFull, "database or disk is full"},
    };
    QVAppDelegate delegate;
    NoUploads uploads;
    for (const auto &c : cases) {
        alerts.clear();
        m_store.reset();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        m_store = std::make_unique<HistoryStore>(m_path);
        {
            QVAppController controller(*m_store, uploads);
            // With no fault yet, first is saved and listed later unless the damaged file takes it
            // with it.
            controller.uploadEnd(record("first", "first.png", 1));
        }
        m_store.reset();

        StoreFault fault(c.kind, m_path);
        fault.make();
        m_store = std::make_unique<HistoryStore>(m_path);
        QVAppController refusing(*m_store, uploads);
        QVariantMap second = record("second", "second.png", 2);
        // The record's own link must never appear in the log.
        second.insert("url", "https://example.com/private-link");
        refusing.uploadEnd(second);
        // The alert may only come once the event loop runs, so wait up to two seconds for it.
        EXPECT_TRUE(QTest::qWaitFor([&alerts] { return !alerts.isEmpty(); }, 2000)) << c.reason;
        EXPECT_EQ(alerts, QStringList{"A fatal error occurred while saving your upload to the history"}) << c.reason;
        const QString log = logText();
        EXPECT_TRUE(log.contains("The upload second could not be saved to the history yet")) << c.reason;
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
        // The log names the upload's identifier, never its link.
        EXPECT_FALSE(log.contains("private-link")) << c.reason;
        // The refusal is reported as a history save, not as a failure to archive the record.
        EXPECT_FALSE(log.contains("Fatal error while archiving object")) << c.reason;

        fault.undo();
        // Once the fault is undone, saving third also writes the kept second, and no further alert
        // follows.
        refusing.uploadEnd(record("third", "third.png", 3));
        QCoreApplication::processEvents();
        EXPECT_EQ(alerts.size(), 1) << c.reason;
        // The damaged file was replaced, and first went with it.
        const QStringList expected = c.kind == StoreFault::Kind::Damaged ? QStringList({"third", "second"})
                                                                         : QStringList({"third", "second", "first"});
        // A store of its own reads what the file holds now.
        EXPECT_EQ(identifiers(HistoryStore(m_path).uploadHistory()), expected) << c.reason;
    }
    // An empty presenter ends the collecting, so alerts after this test are no longer caught here.
    Alert::setPresenter({});
}

}  // namespace
