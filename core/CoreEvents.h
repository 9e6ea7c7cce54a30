#pragma once

#include "platform/base/NotificationCenter.h"

#include <QString>
#include <QVariantMap>

#include <functional>

// The core's notifications that other subsystems post or observe, with their payloads as parameters: the names are
// those of core/CoreStrings.h, and userInfo is packed and read here only. Delivery stays the centre's: synchronous,
// on the posting thread. Each on...() observes for as long as the returned observer lives.
class CoreEvents
{
public:
    using Observer = NotificationCenter::Observer;
    using Handler = std::function<void()>;

    static void uploadStart();
    [[nodiscard]] static Observer onUploadStart(Handler handler);
    // The finished upload's record, as the history stores it.
    static void uploadEnd(const QVariantMap &record);
    [[nodiscard]] static Observer onUploadEnd(std::function<void(const QVariantMap &record)> handler);
    static void uploadEndDone();
    [[nodiscard]] static Observer onUploadEndDone(Handler handler);
    static void uploadQueue();
    [[nodiscard]] static Observer onUploadQueue(Handler handler);
    static void updateQueue();
    [[nodiscard]] static Observer onUpdateQueue(Handler handler);
    static void uploadClipboard();
    [[nodiscard]] static Observer onUploadClipboard(Handler handler);
    static void abortUpload();
    [[nodiscard]] static Observer onAbortUpload(Handler handler);

    static void updateMenuBarIcon();
    [[nodiscard]] static Observer onUpdateMenuBarIcon(Handler handler);
    // Travels as text, as the icon's state names do; an unreadable value reaches the observer as 0.
    static void updateMenuBarIconWithPercentage(int percentage);
    [[nodiscard]] static Observer onUpdateMenuBarIconWithPercentage(std::function<void(double percentage)> handler);
    static void updateMenuBarIconWithCachedPercentage();
    [[nodiscard]] static Observer onUpdateMenuBarIconWithCachedPercentage(Handler handler);
    static void setStatusMenubarIcon(const QString &iconName);
    [[nodiscard]] static Observer onSetStatusMenubarIcon(std::function<void(const QString &iconName)> handler);
    static void setStatus(const QString &text);
    [[nodiscard]] static Observer onSetStatus(std::function<void(const QString &text)> handler);

    static void reloadPopover();
    [[nodiscard]] static Observer onReloadPopover(Handler handler);
    static void closePopover();
    [[nodiscard]] static Observer onClosePopover(Handler handler);
    static void reloadHistory();
    [[nodiscard]] static Observer onReloadHistory(Handler handler);
    static void reloadSettings();
    [[nodiscard]] static Observer onReloadSettings(Handler handler);
    static void reloadConnectionsTable();
    [[nodiscard]] static Observer onReloadConnectionsTable(Handler handler);
    static void doSync();
    [[nodiscard]] static Observer onDoSync(Handler handler);
    static void showLandingPageEditor();
    [[nodiscard]] static Observer onShowLandingPageEditor(Handler handler);
    static void createNewCloudConnection();
    [[nodiscard]] static Observer onCreateNewCloudConnection(Handler handler);

private:
    static void post(const QString &name, const QVariantMap &userInfo = {});
    static Observer observe(const QString &name, Handler handler);
};
