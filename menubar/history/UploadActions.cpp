/*
 * Carries out the actions offered for a history row: opening, copying and shortening links,
 * access-restricted links, sharing by mail and deleting from the server. The delete, the shortener
 * and the restricted-link window are held in one static Services value that setServices replaces,
 * and the actions check the member they need, so an unset service leaves its item disabled or its
 * call doing nothing. menu() builds a popup from these actions, whose items run queued after the
 * menu closes. A finished delete that asks for it removes the entry from the shared store and
 * posts reloadHistory.
 */
#include "menubar/history/UploadActions.h"

#include "connectors/safelinks/QVCreateSafeWindowController.h"
#include "core/CoreEvents.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenuText.h"
#include "menubar/MenubarSettings.h"
#include "menubar/MenubarStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/links/ShortLinkRequest.h"
#include "upload/UploadStrings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The default shortener for copy(), which treats an empty answer as no short link.
void shortenWithUserSettings(const QString &url, std::function<void(const QString &shortUrl)> done)
{
    ShortLinkRequest::shorten(url, nullptr, std::move(done));
}

// One window for every row, so a second request brings it back instead of stacking another.
void showAccessRestrictedWindow(const Upload &, const QVariantMap &record)
{
    // The QPointer turns null once the window is deleted, so a destroyed window is built again on
    // the next request.
    static QPointer<QVCreateSafeWindowController> window;
    if (!window)
        window = new QVCreateSafeWindowController;
    window->showForRecord(record);
}

UploadActions::Services &installedServices()
{
    // The delete needs the program's connections and upload engine: the program plugs it in (app/).
    static UploadActions::Services services{{}, &shortenWithUserSettings, &showAccessRestrictedWindow};
    return services;
}

QString text(const QVariantMap &record, const QString &key)
{
    return record.value(key).toString();
}

void informOnly(const QString &message)
{
    Alert::show({message, QString(), {QStringLiteral("OK")}});
}

// The work runs once the menu has closed and its key or mouse event has returned: a delete may reload the rows,
// and the menu goes with them. It never runs once the view that opened the menu is gone.
QAction *addItem(QMenu *menu, QObject *view, const QString &title, std::function<void()> action)
{
    QAction *item = menu->addAction(MenuText::escaped(title));
    // With no view the application object is the context, so actions from menus without a parent
    // still run, queued.
    QObject::connect(item, &QAction::triggered, view ? view : QCoreApplication::instance(), std::move(action),
                     Qt::QueuedConnection);
    return item;
}

// The service the row's upload went to.
ConnectorDescriptor connectorOf(const QVariantMap &record)
{
    return ConnectorRegistry::shared().descriptor(text(record, UploadStrings::uploadType));
}

void notAvailable(QAction *item, bool available, const QString &why)
{
    // A disabled item shows why in its tooltip, which the menus turn on with setToolTipsVisible.
    item->setEnabled(available);
    item->setToolTip(available ? QString() : why);
}

}

void UploadActions::setServices(Services services)
{
    // Replaces all three members at once; a member left empty turns that action off.
    installedServices() = std::move(services);
}

const UploadActions::Services &UploadActions::services()
{
    return installedServices();
}

void UploadActions::open(const QVariantMap &record)
{
    const QUrl url(text(record, UploadStrings::url));
    // The popover closes even when the URL cannot be opened.
    CoreEvents::closePopover();
    if (url.isValid() && !url.isRelative())
        QDesktopServices::openUrl(url);
}

void UploadActions::copyUrl(const QVariantMap &record)
{
    // The record's shortener flag decides whether a short link follows the long one.
    copy(text(record, UploadStrings::url), MenubarStrings::urlHasBeenCopied,
         record.value(MenubarStrings::shortener).toBool());
}

void UploadActions::copyDirectUrl(const QVariantMap &record)
{
    const QString directUrl = text(record, UploadStrings::directUrl);
    // A record without a direct URL gets an alert instead of an empty clipboard.
    if (directUrl.isEmpty()) {
        informOnly(MenubarStrings::directUrlNeedsNewerVersion);
        return;
    }
    // Direct URLs are always offered to the shortener, whatever the record's flag.
    copy(directUrl, MenubarStrings::directUrlHasBeenCopied, true);
}

// The long link is on the clipboard at once; a short one replaces it when the shortener answers.
void UploadActions::copy(const QString &url, const QString &notice, bool shorten)
{
    Pasteboard::setString(url);
    if (shorten && services().shorten) {
        services().shorten(url, [](const QString &shortUrl) {
            // An empty answer leaves the long link on the clipboard.
            if (shortUrl.isEmpty()) {
                FW_LOG_INFO(QStringLiteral("required value in dict missing: %1").arg(shortUrl));
                return;
            }
            FW_LOG_INFO(QStringLiteral("shortened to: %1").arg(shortUrl));
            Pasteboard::setString(shortUrl);
        });
    }
    // Status, notification and closing happen at once, without waiting for the shortener.
    CoreEvents::setStatus(MenubarStrings::urlCopiedToClipboard);
    UserNotifications::deliver(MenubarStrings::success, notice);
    CoreEvents::closePopover();
}

void UploadActions::copyAccessRestrictedUrl(const Upload &upload, const QVariantMap &record)
{
    // Only uploads that already have a restricted URL can copy one; others do nothing.
    if (upload.restrictedUrl.isEmpty())
        return;
    Pasteboard::setString(upload.restrictedUrl);
    UserNotifications::deliver(MenubarStrings::accessRestrictedUrlCopied, text(record, UploadStrings::originalFilename));
    CoreEvents::closePopover();
}

void UploadActions::openTracking(const Upload &upload)
{
    if (upload.trackingUrl.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(upload.trackingUrl));
    CoreEvents::closePopover();
}

void UploadActions::createAccessRestrictedUrl(const Upload &upload, const QVariantMap &record)
{
    // The restricted link needs the direct URL; a record without one gets an alert and nothing
    // else.
    if (text(record, UploadStrings::directUrl).isEmpty()) {
        informOnly(MenubarStrings::featureNeedsNewerVersion);
        return;
    }
    // With no service installed nothing happens and the popover stays open.
    if (!services().createAccessRestrictedUrl)
        return;
    services().createAccessRestrictedUrl(upload, record);
    CoreEvents::closePopover();
}

// The desktop's mail program stands in for the system's sharing services.
void UploadActions::shareByEmail(const QVariantMap &record)
{
    const QUrl link(text(record, UploadStrings::url));
    // Nothing opens for a record without an absolute URL.
    if (!link.isValid() || link.isRelative())
        return;
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    // The fully encoded link is the whole message body; no subject or recipient is set.
    query.addQueryItem(QStringLiteral("body"), link.toString(QUrl::FullyEncoded));
    mail.setQuery(query);
    CoreEvents::closePopover();
    QDesktopServices::openUrl(mail);
}

QString UploadActions::deleteTitle(const QVariantMap &record)
{
    const QString title = connectorOf(record).deleteTitle;
    // A service may name its own delete; otherwise the general title is used.
    return title.isEmpty() ? MenubarStrings::deleteFromServer : title;
}

// Object stores report a failed delete; an SSH server may keep the file without saying so, so the user is asked.
bool UploadActions::needsConfirmation(const QVariantMap &record)
{
    // The user's "do not show again" choice turns every confirmation off, whatever the service.
    return !SecureDefaults::shared().value(MenubarSettings::suppressDeletionAlert)
        && !connectorOf(record).reportsDeletes;
}

void UploadActions::deleteFromServer(const QVariantMap &record, Confirm confirm)
{
    // With no delete installed this does nothing, matching the disabled menu item.
    if (!services().deleteFromServer)
        return;
    // Confirm::No skips the question even for services that do not report deletes.
    if (confirm == Confirm::No || !needsConfirmation(record)) {
        startDelete(record);
        return;
    }
    AlertRequest question{MenubarStrings::deleteFileFromServer,
                          MenubarStrings::deleteFileFromServerInfo.arg(text(record, UploadStrings::uploadedTo)),
                          {MenubarStrings::deleteFromServerButton, MenubarStrings::cancel}};
    // The box's state comes back as the suppressionTicked bit in the answer.
    question.suppression = MenubarStrings::doNotShowAgain;
    Alert::ask(question, [record](int answer) {
        // The box counts whichever button ends the question.
        if (answer & Alert::suppressionTicked) {
            SecureDefaults::shared().setValue(MenubarSettings::suppressDeletionAlert, true);
            UserDefaults::standard().synchronize();
        }
        // Masking that bit leaves the button index, where 0 is the delete button; Cancel with the
        // box ticked, for example, stores the setting and deletes nothing, and a record without a
        // server path is never deleted.
        if ((answer & ~Alert::suppressionTicked) == 0 && !text(record, UploadStrings::uploadedTo).isEmpty())
            startDelete(record);
    });
}

void UploadActions::startDelete(const QVariantMap &record)
{
    // Only the identifier is captured, not the whole record; the service decides through
    // removeEntry whether the entry goes.
    services().deleteFromServer(record, [identifier = text(record, UploadStrings::identifier)](bool removeEntry) {
        if (removeEntry)
            removeFromHistory(identifier);
    });
}

// Not while the file is still out there: its record must stay findable.
void UploadActions::removeFromHistory(const QString &identifier)
{
    HistoryStore &store = HistoryStore::sharedInstance();
    // The upload is found again by identifier, and the events below are posted whether or not it
    // was still there.
    if (const std::optional<Upload> upload = store.uploadById(identifier)) {
        store.deleteObject(*upload);
        store.save();
    }
    CoreEvents::uploadEndDone();
    // This is the notification the history window's reload observer waits for.
    CoreEvents::reloadHistory();
}

QMenu *UploadActions::menu(const Upload &upload, const QVariantMap &record, Confirm confirm, QWidget *parent)
{
    // Owned by the parent until hidden, when aboutToHide schedules its delete; the queued actions
    // capture copies of the upload and record, so they do not need the menu.
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("uploadMenu"));
    menu->setToolTipsVisible(true);
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    addItem(menu, parent, MenubarStrings::copyUrl, [record] { copyUrl(record); })
        ->setObjectName(QStringLiteral("copyUrl"));
    addItem(menu, parent, MenubarStrings::copyDirectUrl, [record] { copyDirectUrl(record); })
        ->setObjectName(QStringLiteral("copyDirectUrl"));
    // Computed once for both branches: without the service the create item is shown but disabled.
    const bool restricted = bool(services().createAccessRestrictedUrl);
    // An upload with a restricted URL gets a submenu to copy it, open its tracking page when there
    // is one, or make a new one; others get a single create item.
    if (!upload.restrictedUrl.isEmpty()) {
        QMenu *submenu = menu->addMenu(MenuText::escaped(MenubarStrings::accessRestrictedUrl));
        submenu->setToolTipsVisible(true);
        addItem(submenu, parent, MenubarStrings::copyAccessRestrictedUrl, [upload, record] {
            copyAccessRestrictedUrl(upload, record);
        });
        if (!upload.trackingUrl.isEmpty())
            addItem(submenu, parent, MenubarStrings::openTracking, [upload] { openTracking(upload); });
        notAvailable(addItem(submenu, parent, MenubarStrings::createNewAccessRestrictedUrl,
                             [upload, record] { createAccessRestrictedUrl(upload, record); }),
                     restricted, MenubarStrings::accessRestrictedNotBuiltYet);
    } else {
        QAction *create = addItem(menu, parent, MenubarStrings::createAccessRestrictedUrl,
                                  [upload, record] { createAccessRestrictedUrl(upload, record); });
        create->setObjectName(QStringLiteral("createAccessRestrictedUrl"));
        notAvailable(create, restricted, MenubarStrings::accessRestrictedNotBuiltYet);
    }
    QMenu *share = menu->addMenu(MenuText::escaped(MenubarStrings::shareUrl));
    // Named so callers can find this submenu and place items by it, as the history window does for
    // cloud stats.
    share->menuAction()->setObjectName(QStringLiteral("shareUrl"));
    addItem(share, parent, MenubarStrings::shareByEmail, [record] { shareByEmail(record); })
        ->setObjectName(QStringLiteral("shareByEmail"));
    menu->addSeparator();
    QAction *remove =
        addItem(menu, parent, deleteTitle(record), [record, confirm] { deleteFromServer(record, confirm); });
    remove->setObjectName(QStringLiteral("deleteFromServer"));
    // The item is always present, disabled with a reason when no delete service is installed.
    notAvailable(remove, bool(services().deleteFromServer), MenubarStrings::deleteNotBuiltYet);
    return menu;
}
