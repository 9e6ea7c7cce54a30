/*
 * Wraps each core notification in a typed pair. One side is a poster that packs its arguments into
 * userInfo under the CoreStrings payload keys and posts through the default NotificationCenter.
 * The other is an on...() that registers a lambda unpacking those values for the handler. Events
 * without a payload share post() with an empty map and observe(), whose lambda ignores the
 * notification. Both sides of a pair must use the same name constant, or observers never hear the
 * posts.
 */
#include "core/CoreEvents.h"

#include "core/CoreStrings.h"

#include <cmath>

// Every event goes through the single default centre, so posters and observers need no reference
// to each other.
void CoreEvents::post(const QString &name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(name, userInfo);
}

CoreEvents::Observer CoreEvents::observe(const QString &name, Handler handler)
{
    // The handler is moved into the lambda and the Notification argument is dropped, which is why
    // only payload-less events use this helper.
    return NotificationCenter::defaultCenter().addObserver(
        name, [handler = std::move(handler)](const Notification &) { handler(); });
}

void CoreEvents::uploadStart()
{
    post(CoreStrings::uploadStart);
}

CoreEvents::Observer CoreEvents::onUploadStart(Handler handler)
{
    return observe(CoreStrings::uploadStart, std::move(handler));
}

void CoreEvents::uploadEnd(const QVariantMap &record)
{
    // The record itself is the userInfo, not a value under a payload key, so onUploadEnd hands the
    // whole map on.
    post(CoreStrings::uploadEnd, record);
}

CoreEvents::Observer CoreEvents::onUploadEnd(std::function<void(const QVariantMap &)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        CoreStrings::uploadEnd,
        [handler = std::move(handler)](const Notification &notification) { handler(notification.userInfo); });
}

void CoreEvents::uploadEndDone()
{
    post(CoreStrings::uploadEndDone);
}

CoreEvents::Observer CoreEvents::onUploadEndDone(Handler handler)
{
    return observe(CoreStrings::uploadEndDone, std::move(handler));
}

void CoreEvents::uploadQueue()
{
    post(CoreStrings::uploadQueue);
}

CoreEvents::Observer CoreEvents::onUploadQueue(Handler handler)
{
    return observe(CoreStrings::uploadQueue, std::move(handler));
}

void CoreEvents::updateQueue()
{
    post(CoreStrings::updateQueue);
}

CoreEvents::Observer CoreEvents::onUpdateQueue(Handler handler)
{
    return observe(CoreStrings::updateQueue, std::move(handler));
}

void CoreEvents::uploadClipboard()
{
    post(CoreStrings::uploadClipboard);
}

CoreEvents::Observer CoreEvents::onUploadClipboard(Handler handler)
{
    return observe(CoreStrings::uploadClipboard, std::move(handler));
}

void CoreEvents::abortUpload()
{
    post(CoreStrings::abortUpload);
}

CoreEvents::Observer CoreEvents::onAbortUpload(Handler handler)
{
    return observe(CoreStrings::abortUpload, std::move(handler));
}

void CoreEvents::updateMenuBarIcon()
{
    post(CoreStrings::updateMenuBarIcon);
}

CoreEvents::Observer CoreEvents::onUpdateMenuBarIcon(Handler handler)
{
    return observe(CoreStrings::updateMenuBarIcon, std::move(handler));
}

void CoreEvents::updateMenuBarIconWithPercentage(int percentage)
{
    // Sent as text: 42 travels as "42".
    post(CoreStrings::updateMenuBarIconWithPercentage, {{CoreStrings::percentage, QString::number(percentage)}});
}

CoreEvents::Observer CoreEvents::onUpdateMenuBarIconWithPercentage(std::function<void(double)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        CoreStrings::updateMenuBarIconWithPercentage, [handler = std::move(handler)](const Notification &notification) {
            // Like a text's doubleValue: anything unreadable counts as 0.
            bool ok = false;
            // A missing key gives an invalid QVariant and ok stays false; "42" converts to 42.0.
            const double value = notification.userInfo.value(CoreStrings::percentage).toDouble(&ok);
            // isfinite keeps NaN or infinite results from reaching the handler, which gets 0
            // instead.
            handler(ok && std::isfinite(value) ? value : 0);
        });
}

void CoreEvents::updateMenuBarIconWithCachedPercentage()
{
    post(CoreStrings::updateMenuBarIconWithCachedPercentage);
}

CoreEvents::Observer CoreEvents::onUpdateMenuBarIconWithCachedPercentage(Handler handler)
{
    return observe(CoreStrings::updateMenuBarIconWithCachedPercentage, std::move(handler));
}

void CoreEvents::setStatusMenubarIcon(const QString &iconName)
{
    post(CoreStrings::setStatusMenubarIcon, {{CoreStrings::iconName, iconName}});
}

CoreEvents::Observer CoreEvents::onSetStatusMenubarIcon(std::function<void(const QString &)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        CoreStrings::setStatusMenubarIcon, [handler = std::move(handler)](const Notification &notification) {
            // A post without the key gives the handler an empty string.
            handler(notification.userInfo.value(CoreStrings::iconName).toString());
        });
}

void CoreEvents::setStatus(const QString &text)
{
    post(CoreStrings::setStatus, {{CoreStrings::text, text}});
}

CoreEvents::Observer CoreEvents::onSetStatus(std::function<void(const QString &)> handler)
{
    return NotificationCenter::defaultCenter().addObserver(
        CoreStrings::setStatus, [handler = std::move(handler)](const Notification &notification) {
            // As with the icon name, a missing text reaches the handler as an empty string.
            handler(notification.userInfo.value(CoreStrings::text).toString());
        });
}

void CoreEvents::reloadPopover()
{
    post(CoreStrings::reloadPopover);
}

CoreEvents::Observer CoreEvents::onReloadPopover(Handler handler)
{
    return observe(CoreStrings::reloadPopover, std::move(handler));
}

void CoreEvents::closePopover()
{
    post(CoreStrings::closePopover);
}

CoreEvents::Observer CoreEvents::onClosePopover(Handler handler)
{
    return observe(CoreStrings::closePopover, std::move(handler));
}

void CoreEvents::reloadHistory()
{
    post(CoreStrings::reloadHistory);
}

CoreEvents::Observer CoreEvents::onReloadHistory(Handler handler)
{
    return observe(CoreStrings::reloadHistory, std::move(handler));
}

void CoreEvents::reloadSettings()
{
    post(CoreStrings::reloadSettings);
}

CoreEvents::Observer CoreEvents::onReloadSettings(Handler handler)
{
    return observe(CoreStrings::reloadSettings, std::move(handler));
}

void CoreEvents::reloadConnectionsTable()
{
    // This name's text starts with a capital letter, unlike the other names here, so anything
    // posting or observing it by raw text must match that case.
    post(CoreStrings::reloadConnectionsTable);
}

CoreEvents::Observer CoreEvents::onReloadConnectionsTable(Handler handler)
{
    return observe(CoreStrings::reloadConnectionsTable, std::move(handler));
}

void CoreEvents::doSync()
{
    post(CoreStrings::doSync);
}

CoreEvents::Observer CoreEvents::onDoSync(Handler handler)
{
    return observe(CoreStrings::doSync, std::move(handler));
}

void CoreEvents::showLandingPageEditor()
{
    post(CoreStrings::showLandingPageEditor);
}

CoreEvents::Observer CoreEvents::onShowLandingPageEditor(Handler handler)
{
    return observe(CoreStrings::showLandingPageEditor, std::move(handler));
}

void CoreEvents::createNewCloudConnection()
{
    // Payload-less like most events here: observers learn only that it happened.
    post(CoreStrings::createNewCloudConnection);
}

CoreEvents::Observer CoreEvents::onCreateNewCloudConnection(Handler handler)
{
    return observe(CoreStrings::createNewCloudConnection, std::move(handler));
}
