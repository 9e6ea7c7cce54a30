// The product cloud's download statistics where a user sees them, against the strict fake API: the popover's rows
// (last known counts, then fresh ones, one request per account and at most one out at a time) and the history's
// "Stats" submenu.
#include "connectors/fwcloud/FWCloudFields.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/HistoryModel.h"
#include "menubar/history/QVHistoryViewController.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "menubar/popover/RecentUploadsList.h"
#include "platform/base/Clock.h"
#include "tests/connectors/fwcloud/CloudFixture.h"
#include "upload/UploadStrings.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QUrlQuery>

namespace {

// E-mail of a second account, used to check that each account is asked only for its own files.
const QString otherEmail = QStringLiteral("other@example.com");

class CloudStatsTest : public CloudFixture
{
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        if (!hasPeers())
            return;
        // The saved connection carries the S3 path prefix, which stats requests put before each
        // name, as in "u/7/" + "a.png". Clearing the history means the rows come only from this
        // test.
        useConnection(cloudConnection({{"fwcloud_s3_path", prefix}}));
        HistoryStore::sharedInstance().clearDatabase();
    }

    void TearDown() override
    {
        // Restores the real clock after tests that moved it.
        Clock::setNowForTesting({});
        CloudFixture::TearDown();
    }

    // A history entry uploaded age seconds ago to the signed-in account; extra replaces or adds.
    static Upload addCloudUpload(const QString &name, int age = 90, const QVariantMap &extra = {})
    {
        // uploadedTo is the bare name, and uploadEmail together with the connection key tie the
        // entry to an account.
        QVariantMap record{{UploadStrings::originalFilename, name},
                           {UploadStrings::identifier, "id-" + name},
                           {UploadStrings::date, Clock::now().addSecs(-age)},
                           {UploadStrings::url, "https://files.example/" + name},
                           {UploadStrings::directUrl, "https://files.example/direct/" + name},
                           {UploadStrings::uploadedTo, name},
                           {UploadStrings::uploadType, FWCloudFields::type},
                           {UploadStrings::connection, QString::fromLatin1(cloudKey)},
                           {FWCloudFields::uploadEmail, email}};
        record.insert(extra);
        HistoryStore &store = HistoryStore::sharedInstance();
        // EXPECT is used rather than ASSERT so the helper can still return a value; after a
        // failure it returns a default Upload.
        const std::optional<Upload> upload = store.newUploadFromDict(record);
        EXPECT_TRUE(upload.has_value());
        store.save();
        return upload.value_or(Upload());
    }

    // -1 stands for unknown counts, and such a row shows its time instead. For example,
    // setCaches(page, -1, -1) shows "time: A minute ago", while 0 shows "0 / 0 KB".
    static void setCaches(const QString &identifier, qint64 requests, qint64 bytes)
    {
        HistoryStore::sharedInstance().setRequestsCache(requests, identifier);
        HistoryStore::sharedInstance().setBytesCache(bytes, identifier);
    }

    static FakeCloudApi::Reply statsReply(const QByteArray &json) { return {200, json}; }

    // The names of one statistics request, as the service reads them.
    static QStringList requestedFiles(const FakeCloudApi::Request &request)
    {
        // The values are decoded, so a folder with a space reads as "u/7/lp 1/b.png".
        return QUrlQuery(QString::fromLatin1(request.query)).allQueryItemValues("files[]", QUrl::FullyDecoded);
    }

    // "downloads / traffic" of a row, or its time when it shows no statistics.
    static std::string shown(const QVRecentUploadsViewController *row)
    {
        // isVisibleTo(row) judges visibility relative to the row, so the check works even when the
        // row itself is not on screen.
        if (!row->downloadsLabel()->isVisibleTo(row))
            return "time: " + row->timestamp()->text().toStdString();
        return (row->downloadsLabel()->text() + " / " + row->trafficLabel()->text()).toStdString();
    }

    bool statsRequestsReach(qsizetype count)
    {
        // The check uses >= so the wait ends once the count is reached even if more requests
        // follow.
        return waitFor([&] { return api().requestsTo(FakeCloudApi::fileStatsMulti).size() >= count; });
    }

    QVAppDelegate m_delegate;
    QScrollArea m_view;
    RecentUploadsList m_list{&m_view, m_delegate.connectionStore(), m_delegate, m_delegate};
};

QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--")
                                        : action->text() + (action->isEnabled() ? "" : " (off)"));
    return texts;
}


TEST_F(CloudStatsTest, RowsShowTheLastKnownCountsThenTheFreshOnesAndKeepThem)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const Upload shot = addCloudUpload("a.png", 70);
    const Upload page = addCloudUpload("b.png", 80, {{CoreStrings::landingPageFolder, "lp 1"}});
    const Upload ssh = addCloudUpload("s.txt", 90, {{UploadStrings::uploadType, "scp"}});
    setCaches(shot.identifier, 3, 2048);
    setCaches(page.identifier, -1, -1);
    // Keys are prefix, landing-page folder and name. unknown.png has no history entry, so its
    // counts change no row.
    api().setReply(FakeCloudApi::fileStatsMulti,
                   statsReply(R"({"u/7/a.png":{"requests":12,"bytes":1048576},"u/7/lp 1/b.png":{"requests":0,"bytes":0},
                                 "u/7/unknown.png":{"requests":5,"bytes":5}})"));

    m_list.refresh(0);
    // Before the answer: the caches, and the time where none are known.
    EXPECT_EQ(shown(m_list.rowFor(shot.identifier)), "3 / 2 KB");
    EXPECT_EQ(shown(m_list.rowFor(page.identifier)), "time: A minute ago");
    EXPECT_EQ(shown(m_list.rowFor(ssh.identifier)), "time: A minute ago");

    ASSERT_TRUE(statsRequestsReach(1));
    // 1048576 bytes show as "1.0 MB".
    ASSERT_TRUE(waitFor([&] { return shown(m_list.rowFor(shot.identifier)) == "12 / 1.0 MB"; }))
        << shown(m_list.rowFor(shot.identifier));
    // Fetched zeros are shown as counts, unlike the unknown -1.
    EXPECT_EQ(shown(m_list.rowFor(page.identifier)), "0 / 0 KB");
    EXPECT_EQ(shown(m_list.rowFor(ssh.identifier)), "time: A minute ago");
    const QList<FakeCloudApi::Request> requests = api().requestsTo(FakeCloudApi::fileStatsMulti);
    ASSERT_EQ(requests.size(), 1);
    // Newest first, as the rows stand; only the product cloud's files.
    EXPECT_EQ(requestedFiles(requests.first()), QStringList({"u/7/a.png", "u/7/lp 1/b.png"}));
    HistoryStore &store = HistoryStore::sharedInstance();
    // The fetched counts are written back into the history caches, so later openings start from
    // them.
    EXPECT_EQ(store.requestsCacheForUpload(shot.identifier), 12);
    EXPECT_EQ(store.bytesCacheForUpload(shot.identifier), 1048576);
    EXPECT_EQ(store.requestsCacheForUpload(page.identifier), 0);

    // The next opening shows what was fetched before the service answers again. A second opening's request is sent
    // once the first answer has been taken in.
    api().setReply(FakeCloudApi::fileStatsMulti, {500, R"({"message":"stats are down"})"});
    m_list.refresh(0);
    EXPECT_EQ(shown(m_list.rowFor(shot.identifier)), "12 / 1.0 MB");
    m_list.refresh(0);
    ASSERT_TRUE(statsRequestsReach(3));
    EXPECT_EQ(shown(m_list.rowFor(shot.identifier)), "12 / 1.0 MB") << "a failed request keeps the counts";
    EXPECT_EQ(store.requestsCacheForUpload(shot.identifier), 12);
}

// The service's answer for one file that holds no counts is no count of zero: the row keeps what it knew.
TEST_F(CloudStatsTest, AFileAnsweredWithoutCountsKeepsItsCachedOnes)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const Upload kept = addCloudUpload("a.png", 70);
    const Upload fresh = addCloudUpload("b.png", 80);
    setCaches(kept.identifier, 3, 2048);
    // a.png is answered with a message and no counts, while b.png gets real counts.
    api().setReply(FakeCloudApi::fileStatsMulti,
                   statsReply(R"({"u/7/a.png":{"message":"no such file"},"u/7/b.png":{"requests":5,"bytes":8192}})"));
    m_list.refresh(0);
    ASSERT_TRUE(waitFor([&] { return shown(m_list.rowFor(fresh.identifier)) == "5 / 8 KB"; }));
    EXPECT_EQ(shown(m_list.rowFor(kept.identifier)), "3 / 2 KB");
    // Both of a.png's caches keep their earlier values.
    EXPECT_EQ(HistoryStore::sharedInstance().requestsCacheForUpload(kept.identifier), 3);
    EXPECT_EQ(HistoryStore::sharedInstance().bytesCacheForUpload(kept.identifier), 2048);
}

TEST_F(CloudStatsTest, EachAccountIsAskedForItsOwnFilesAndOnlyWithAConnection)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // Two accounts with different prefixes are saved. gone.png names a connection and an e-mail
    // that match neither, so it is not asked for at all.
    saveConnections(
        {cloudConnection({{"fwcloud_s3_path", prefix}}),
         cloudConnection(
             {{CoreStrings::key, "other-key"}, {FWCloudFields::email, otherEmail}, {"fwcloud_s3_path", "u/8/"}})});
    addCloudUpload("mine.png");
    addCloudUpload("theirs.png", 90,
                   {{FWCloudFields::uploadEmail, otherEmail}, {UploadStrings::connection, "other-key"}});
    addCloudUpload("gone.png", 90,
                   {{FWCloudFields::uploadEmail, "gone@example.com"}, {UploadStrings::connection, "gone"}});

    m_list.refresh(0);
    ASSERT_TRUE(statsRequestsReach(2));
    // Any extra request is recorded before the list is read, so a third request would show up
    // here.
    flushMainThread();
    QStringList files;
    for (const FakeCloudApi::Request &request : api().requestsTo(FakeCloudApi::fileStatsMulti))
        files << requestedFiles(request).join(',');
    // The order between the two accounts' requests is not fixed, so the list is sorted before
    // comparing.
    files.sort();
    EXPECT_EQ(files, QStringList({"u/7/mine.png", "u/8/theirs.png"}));
}

// A service that does not answer holds one request per account; the openings meanwhile are asked for once it ends.
TEST_F(CloudStatsTest, ASlowServiceIsAskedOnceAtATime)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const Upload shot = addCloudUpload("a.png", 90);
    setCaches(shot.identifier, 4, 4096);
    // The next stats request gets the reply with its last field set, which stands for the stalled
    // answer this test needs. Later requests get the standing reply.
    api().replyNextWith(FakeCloudApi::fileStatsMulti, {200, {}, {}, true});
    api().setReply(FakeCloudApi::fileStatsMulti, statsReply(R"({"u/7/a.png":{"requests":5,"bytes":8192}})"));

    m_list.refresh(0);
    ASSERT_TRUE(statsRequestsReach(1));
    // b.png is added and three openings are made while the first request is still out; none of
    // them may send a request.
    addCloudUpload("b.png", 70);
    for (int opening = 0; opening < 3; ++opening)
        m_list.refresh(0);
    flushMainThread();
    EXPECT_EQ(api().requestsTo(FakeCloudApi::fileStatsMulti).size(), 1);
    // The cached 4096 bytes show as "4 KB" while the request stalls.
    EXPECT_EQ(shown(m_list.rowFor(shot.identifier)), "4 / 4 KB");

    // The stalled request times out; then the rows of the last opening are asked for, once.
    ASSERT_TRUE(waitFor([&] { return shown(m_list.rowFor(shot.identifier)) == "5 / 8 KB"; }))
        << shown(m_list.rowFor(shot.identifier));
    const QList<FakeCloudApi::Request> requests = api().requestsTo(FakeCloudApi::fileStatsMulti);
    ASSERT_EQ(requests.size(), 2);
    // The follow-up request lists the rows of the last opening, newest first: b.png (70 s old)
    // before a.png (90 s old).
    EXPECT_EQ(requestedFiles(requests.last()), QStringList({"u/7/b.png", "u/7/a.png"}));
}

TEST_F(CloudStatsTest, ACloudRowsMenuNamesTheUploadTime)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const Upload cloud = addCloudUpload("a.png");
    const Upload ssh = addCloudUpload("s.txt", 80, {{UploadStrings::uploadType, "scp"}});
    m_list.refresh(0);
    const auto menuStarts = [&](const Upload &upload, const QStringList &first) {
        QVRecentUploadsViewController *row = m_list.rowFor(upload.identifier);
        // The menu is built when the button is pressed and found by its object name. It is deleted
        // after each check so the next lookup finds the new one.
        row->menuButtonPressed();
        QMenu *menu = row->findChild<QMenu *>("uploadMenu");
        ASSERT_TRUE(menu);
        EXPECT_EQ(itemTexts(menu).mid(0, first.size()), first);
        menu->close();
        delete menu;
    };
    // A cloud row starts with a disabled upload time and a separator; the scp row starts straight
    // with Copy URL.
    menuStarts(cloud, {"Uploaded A minute ago (off)", "--", "Copy URL"});
    menuStarts(ssh, {"Copy URL"});

    // At a later opening, the menu tells the time as of then.
    const QDateTime later = Clock::now().addSecs(120);
    // The clock moves 120 s forward, so a.png, uploaded 90 s ago, is now 210 s old and reads "3
    // minutes ago".
    Clock::setNowForTesting([later] { return later; });
    m_list.refresh(0);
    menuStarts(cloud, {"Uploaded 3 minutes ago (off)", "--", "Copy URL"});
}

TEST_F(CloudStatsTest, TheHistoryStatsSubmenuLoadsTheFilesCounts)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    struct Case
    {
        const char *name;
        QVariantMap record;
        FakeCloudApi::Reply reply;
        QStringList items;  // empty: no "Stats" submenu
        int requests;
    };
    // "by the account" has no saved connection, but its e-mail still matches the signed-in
    // account, so a request goes out. "no connection" matches neither and shows the error without
    // a request. Without a direct URL there is no submenu.
    const QList<Case> cases{
        {"counts",
         {},
         statsReply(R"({"requests":12,"bytes":1048576})"),
         {"Downloads: 12 (off)", "Traffic: 1.0 MB (off)"},
         1},
        {"by the account",
         {{UploadStrings::connection, "removed"}},
         statsReply(R"({"requests":0,"bytes":0})"),
         {"Downloads: 0 (off)", "Traffic: 0 KB (off)"},
         1},
        {"refused", {}, {403, R"({"message":"not yours"})"}, {"Error while loading stats. (off)"}, 1},
        {"empty answer", {}, {200, {}}, {"Error while loading stats. (off)"}, 1},
        {"answer without counts",
         {},
         statsReply(R"({"message":"no such file"})"),
         {"Error while loading stats. (off)"},
         1},
        {"no connection",
         {{UploadStrings::connection, "removed"}, {FWCloudFields::uploadEmail, "gone@example.com"}},
         {},
         {"Error while loading stats. (off)"},
         0},
        {"no direct link", {{UploadStrings::directUrl, QString()}}, {}, {}, 0},
    };
    QVHistoryViewController window(HistoryStore::sharedInstance(), host().connectionStore());
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake and the history are reset for each case, so row 0 and the request count belong
        // to that case alone.
        api().reset();
        HistoryStore::sharedInstance().clearDatabase();
        api().setReply(FakeCloudApi::fileStats, c.reply);
        addCloudUpload("a b.png", 90, c.record);
        window.reloadHistory();
        const QRect rect = window.tableView()->visualRect(window.model()->index(0));
        // The context-menu signal is emitted directly at the centre of the first row rather than
        // through a mouse event.
        emit window.tableView()->customContextMenuRequested(rect.center());
        QMenu *menu = window.findChild<QMenu *>("uploadMenu");
        ASSERT_TRUE(menu);
        auto *stats = menu->findChild<QAction *>("stats");
        if (c.items.isEmpty()) {
            EXPECT_FALSE(stats);
        } else {
            ASSERT_TRUE(stats);
            const QAction *share = menu->findChild<QAction *>("shareUrl");
            EXPECT_EQ(menu->actions().indexOf(stats) + 1, menu->actions().indexOf(share)) << "just above Share URL";
            if (c.requests > 0) {
                // "Loading..." shows as soon as the menu exists, before the reply arrives.
                EXPECT_EQ(itemTexts(stats->menu()), QStringList({"Loading... (off)"}));
            }
            ASSERT_TRUE(waitFor([&] { return itemTexts(stats->menu()) == c.items; }))
                << itemTexts(stats->menu()).join(" | ").toStdString();
        }
        const QList<FakeCloudApi::Request> requests = api().requestsTo(FakeCloudApi::fileStats);
        ASSERT_EQ(requests.size(), c.requests);
        if (c.requests > 0) {
            // The prefix goes before the name and the space is percent-encoded: "a b.png" becomes
            // "u/7/a%20b.png".
            EXPECT_EQ(requests.first().query, "file=u/7/a%20b.png");
        }
        menu->close();
        delete menu;
    }
}

}  // namespace
