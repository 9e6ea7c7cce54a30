#include "core/QVCoreDataService.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QSize>
#include <gtest/gtest.h>

#include <thread>

namespace {

const QDateTime start = QDateTime::fromString("2024-03-01T12:00:00Z", Qt::ISODate);

QVariantMap record(const QString &identifier, const QString &name, int minutes)
{
    return {{"identifier", identifier}, {"originalFilename", name}, {"url", "https://x/" + identifier},
            {"date", start.addSecs(minutes * 60)}};
}

QStringList identifiers(const QList<Upload> &uploads)
{
    QStringList result;
    for (const Upload &upload : uploads)
        result << upload.identifier;
    return result;
}

class QVCoreDataServiceTest : public testing::Test
{
protected:
    Upload add(const QString &identifier, const QString &name, int minutes)
    {
        const std::optional<Upload> upload = m_store->newUploadFromDict(record(identifier, name, minutes));
        EXPECT_TRUE(upload.has_value());
        return upload.value_or(Upload{});
    }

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
    add("", "no identifier.png", 4);
    Upload withoutPayload = add("e", "no payload.png", 6);
    withoutPayload.payload.clear();
    m_store->updateUpload(withoutPayload);
    ASSERT_FALSE(m_store->save());

    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList({"d", "b", "c", "a"}));
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList({"d", "b", "c", "a"}));

    struct Case {
        QString term;
        QStringList found;
    };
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
    m_store = std::make_unique<QVCoreDataService>(m_path);
    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"kept"});
    EXPECT_EQ(QFile::permissions(m_path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(QVCoreDataServiceTest, ClearEmptiesTheStoreAndStatisticsNeedARow)
{
    add("a", "a.png", 1);
    m_store->save();
    const QList<Upload> before = m_store->uploadHistory();

    m_store->setBytesCache(2048, "a");
    m_store->setRequestsCache(7, "a");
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

    EXPECT_EQ(identifiers(m_store->uploadHistory()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryForPopup()), QStringList{"good"});
    EXPECT_EQ(identifiers(m_store->uploadHistoryWithSearchTerm(".png")), QStringList{"good"});
    const QString log = logText();
    for (const Case &c : broken)
        EXPECT_TRUE(log.contains(QStringLiteral("Skipping history item %1").arg(c.identifier))) << c.identifier;
}

TEST_F(QVCoreDataServiceTest, RecordsThatCannotBeArchivedMakeNoRow)
{
    EXPECT_FALSE(m_store->newUploadFromDict({{"identifier", "x"}, {"size", QVariant(QSize(1, 1))}}));
    EXPECT_TRUE(m_store->uploadHistoryWithSearchTerm("x").isEmpty());
    EXPECT_FALSE(m_store->uploadById("x"));
}

TEST_F(QVCoreDataServiceTest, AStoreThatCannotBeOpenedFindsNothing)
{
    QVCoreDataService store(m_folder.filePath("missing/folder/History.sqlite"));
    EXPECT_FALSE(store.newUploadFromDict(record("a", "a.png", 1)));
    EXPECT_TRUE(store.save().has_value());
    EXPECT_TRUE(store.uploadHistory().isEmpty());
    EXPECT_EQ(store.bytesCacheForUpload("a"), -1);
}

TEST_F(QVCoreDataServiceTest, UseFromSeveralThreadsAtOnce)
{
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
