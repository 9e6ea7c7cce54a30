#pragma once

#include "core/app/StatusItemView.h"
#include "core/app/SuccessNotice.h"
#include "platform/base/NotificationCenter.h"

#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class HistoryStore;
class UploadStarter;

// Owns the status item: keeps its icon in step with the uploads, stores each finished upload in the history,
// starts the next queued file and uploads what the clipboard holds.
class QVAppController : public QObject
{
    Q_OBJECT
public:
    using StatusItemFactory =
        std::function<std::unique_ptr<StatusItemView>(const QIcon &image, const QIcon &alternateImage)>;

    QVAppController(HistoryStore &history, UploadStarter &uploads);
    ~QVAppController() override;

    // Builds the status item with the idle and "alt" icons, then observes the upload notifications.
    void awakeFromNib(const StatusItemFactory &makeStatusItem);
    StatusItemView *statusItemPopup() const;

    // The name of the image shown last, and the last percentage state ("10" ... "100").
    QString iconName() const;
    QString cachedPercentage() const;

    // Menu actions. Quit stops every running upload as its abort button does, and any that starts meanwhile, and
    // waits, a few seconds at most, for their transfers to end (which removes what they left on their servers)
    // before the program ends; nothing queued starts.
    void quitApp();
    void openSettingsWindow();
    void openAboutWindow();

    // Notification handlers
    void uploadStart();
    void uploadEnd(const QVariantMap &record);
    void updateMenuBarIcon();
    void setStatusMenubarIcon(const QString &iconName);
    void updateMenuBarIconWithPercentage(double percentage);
    void updateMenuBarIconWithCachedPercentage();
    void uploadQueue();
    void uploadClipboard();
    void abortUploadFromClipboard();

    static QIcon imageNamed(const QString &name);

private:
    QIcon statusImage(const QString &name);
    void observe();
    void finishUpload(const QVariantMap &record);
    void showIcon(const QString &name, const QIcon &image);
    void showIconForState(const QString &state);
    void endStatusIcon();
    void storeInHistory(const QVariantMap &record);
    bool uploadClipboardFiles(const QMimeData &clipboard);
    bool uploadClipboardImage(const QMimeData &clipboard);
    void uploadClipboardText(const QMimeData &clipboard);

    HistoryStore &m_history;
    UploadStarter &m_uploads;
    std::unique_ptr<StatusItemView> m_statusItemPopup;
    std::vector<NotificationCenter::Observer> m_observers;
    // The files uploaded since the queue was last found empty.
    SuccessNotice m_successNotice;
    QString m_iconName;
    QString m_cachedPercentage;
    // Runs while a success or error icon keeps its time; the state shows once it ends.
    QTimer m_statusIconTime;
    bool m_showingError = false;
    bool m_quitting = false;
    // One icon per name: the tray renders each icon it is given into Qt's pixmap cache, so a fresh icon for every
    // progress step would fill that cache a little more with each upload.
    QHash<QString, QIcon> m_statusImages;
};
