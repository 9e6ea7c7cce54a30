/*
 * Checks each typed post of CoreEvents against the notification it sends and the typed observer it
 * reaches. coreEventCases pairs each event's post and typed observer registration with the
 * expected name, userInfo and payload. The test registers every typed observer first, then fires
 * each post once. It checks the single raw notification and that only the matching observer got
 * the payload. Events without a payload deliver an invalid QVariant, so even they count as
 * received.
 */
#include "core/CoreEvents.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Observer = NotificationCenter::Observer;
// What a typed observer got, as one value: none, the text, the number or the record.
using Received = std::function<void(const QVariant &payload)>;

// One event: the name and userInfo the raw notification must carry, a call that posts it, a call
// that registers its typed observer, and the payload that observer must pass on.
struct CoreEventCase
{
    const char *name;
    QVariantMap userInfo;
    std::function<void()> post;
    std::function<Observer(Received)> observe;
    QVariant payload;
};

// Adapts an observer whose handler takes no arguments, so each call delivers one invalid QVariant.
Observer plain(Observer (*on)(CoreEvents::Handler), Received received)
{
    return on([received] { received({}); });
}

std::vector<CoreEventCase> coreEventCases()
{
    const QVariantMap record{{"identifier", "a1b2"}, {"url", "https://example.test/a1b2"}};
    using E = CoreEvents;
    // A plain case: the name it travels under, the typed post and the typed observer.
    const auto bare = [](const char *name, void (*post)(), Observer (*on)(CoreEvents::Handler)) {
        // Plain events carry an empty userInfo and expect an empty payload.
        return CoreEventCase{name, {}, post, [on](Received r) { return plain(on, std::move(r)); }, {}};
    };
    // Typed payloads travel as text in userInfo: updateMenuBarIconWithPercentage(40) posts
    // "percentage" as "40", and its observer still receives 40.0. "ReloadConnectionsTable" is
    // checked with its capital R as written.
    return {
        bare("uploadStart", &E::uploadStart, &E::onUploadStart),
        {"uploadEnd", record, [record] { E::uploadEnd(record); },
         [](Received r) { return E::onUploadEnd([r](const QVariantMap &m) { r(m); }); }, record},
        bare("uploadEndDone", &E::uploadEndDone, &E::onUploadEndDone),
        bare("uploadQueue", &E::uploadQueue, &E::onUploadQueue),
        bare("updateQueue", &E::updateQueue, &E::onUpdateQueue),
        bare("uploadClipboard", &E::uploadClipboard, &E::onUploadClipboard),
        bare("abortUpload", &E::abortUpload, &E::onAbortUpload),
        bare("updateMenuBarIcon", &E::updateMenuBarIcon, &E::onUpdateMenuBarIcon),
        {"updateMenuBarIconWithPercentage",
         {{"percentage", "40"}},
         [] { E::updateMenuBarIconWithPercentage(40); },
         [](Received r) { return E::onUpdateMenuBarIconWithPercentage([r](double p) { r(p); }); },
         40.0},
        bare("updateMenuBarIconWithCachedPercentage", &E::updateMenuBarIconWithCachedPercentage,
             &E::onUpdateMenuBarIconWithCachedPercentage),
        {"setStatusMenubarIcon",
         {{"iconName", "menu-success"}},
         [] { E::setStatusMenubarIcon("menu-success"); },
         [](Received r) { return E::onSetStatusMenubarIcon([r](const QString &name) { r(name); }); },
         QString("menu-success")},
        {"setStatus",
         {{"text", "Successfully uploaded!"}},
         [] { E::setStatus("Successfully uploaded!"); },
         [](Received r) { return E::onSetStatus([r](const QString &text) { r(text); }); },
         QString("Successfully uploaded!")},
        bare("reloadPopover", &E::reloadPopover, &E::onReloadPopover),
        bare("closePopover", &E::closePopover, &E::onClosePopover),
        bare("reloadHistory", &E::reloadHistory, &E::onReloadHistory),
        bare("reloadSettings", &E::reloadSettings, &E::onReloadSettings),
        bare("ReloadConnectionsTable", &E::reloadConnectionsTable, &E::onReloadConnectionsTable),
        bare("doSync", &E::doSync, &E::onDoSync),
        bare("showLandingPageEditor", &E::showLandingPageEditor, &E::onShowLandingPageEditor),
        bare("createNewCloudConnection", &E::createNewCloudConnection, &E::onCreateNewCloudConnection),
    };
}

// Every typed post goes out once under its name with the userInfo that observers by name read, and reaches its own
// typed observer, and no other, with the payload intact.
TEST(CoreEventsTest, eachPostReachesItsObserverOnly)
{
    const std::vector<CoreEventCase> cases = coreEventCases();
    std::vector<QVariantList> received(cases.size());
    std::vector<Observer> observers;
    for (size_t i = 0; i < cases.size(); ++i)
        observers.push_back(cases[i].observe([&received, i](const QVariant &payload) { received[i] << payload; }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const CoreEventCase &c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<Notification> posted;
        // Added with no name inside the loop body; it collects what this case's post sends so the
        // name and userInfo can be checked.
        const Observer all =
            NotificationCenter::defaultCenter().addObserver({}, [&](const Notification &n) { posted.push_back(n); });
        c.post();
        // Exactly one notification per post.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, c.name);
        EXPECT_EQ(posted[0].userInfo, c.userInfo);
        for (size_t j = 0; j < cases.size(); ++j)
            EXPECT_EQ(received[j], j == i ? QVariantList{c.payload} : QVariantList{}) << cases[j].name;
        // Cleared so the next pass can expect this observer's list to be empty.
        received[i].clear();
    }
}

}
