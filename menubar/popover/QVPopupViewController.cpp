/*
 * Drives the menu-bar popover: it builds the top bar's buttons and menus, the progress ring and
 * success mark, the queue count and the occasional tip, and hands the recent-uploads list to
 * RecentUploadsList. Upload and core events may arrive on any thread; each handler posts its work
 * to the main thread through the Shared block and skips it if the controller has gone.
 * popoverWillBeShown refreshes everything on each opening, while refresh keeps an open list
 * current at a limited rate through m_listRebuild. Menu items run their slots queued, and the
 * capture actions, shortcut reader and quit command come from setters and may be empty.
 */
#include "menubar/popover/QVPopupViewController.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "ui_PopupView.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/app/UploadStatus.h"
#include "core/app/WindowOpener.h"
#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenuText.h"
#include "menubar/MenubarSettings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/popover/AnimatedSetString.h"
#include "menubar/popover/PCProgressView.h"
#include "menubar/popover/PopoverImages.h"
#include "menubar/popover/RecentUploadsList.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "settings/panes/PaneSettings.h"
#include "upload/UploadEvents.h"

#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QShortcut>
#include <QUrl>

#include <atomic>

// What the notification handlers share with the controller. Handlers keep it alive, so one that runs on another
// thread while the controller goes away touches only this.
struct QVPopupViewController::Shared
{
    // Written on the posting thread and read on the main thread, hence atomic. It holds a
    // fraction, so 42 % is stored as 0.42.
    std::atomic<double> uploadPercentage{0.0};
    // Copied into each posted task and checked there, so work arriving after the controller's
    // destruction finds it null.
    QPointer<QVPopupViewController> controller;
};

namespace {

// How long the success mark stays after an upload ends before setImageStatus hides it.
constexpr int successImageMilliseconds = 2000;
// How long the open list may lag behind the queue: the uploads of a queue of small files end faster than that.
constexpr int listRebuildMilliseconds = 200;
// Duration of the tip's fade to transparent after help is turned off.
constexpr int tipFadeMilliseconds = 250;
// Divisor for the opening counter in setUpHelp: a tip can appear once every 25 openings.
constexpr int tipEveryOpenings = 25;
// Stored as the data of the Active Connection item.
constexpr int connectionsMenuTag = 1;
// Delay passed to Dispatch::after for the full-screen and annotate captures, giving the closing
// popover time to leave the screen.
constexpr double delayBeforeCapture = 0.5;

// Takes the record by value, so the caller's map keeps its key; comparing two stripped records
// ignores whether either carried one.
QVariantMap withoutKey(QVariantMap record)
{
    record.remove(CoreStrings::key);
    return record;
}

}

// The three references are held, not owned, and must outlive the controller.
QVPopupViewController::QVPopupViewController(ConnectionStore &connections, WindowOpener &windows,
                                             UploadStatus &uploadStatus, QWidget *parent)
    : QWidget(parent),
      m_connections(connections),
      m_windows(windows),
      m_uploadStatus(uploadStatus),
      m_ui(std::make_unique<Ui::PopupView>()),
      m_shared(std::make_shared<Shared>()),
      m_listRebuild(listRebuildMilliseconds, [this] {
          // The scheduled rebuild fires on its own; a popover hidden in the meantime skips it and
          // leaves the work to the next opening.
          if (isVisible())
              rebuildRecentUploads();
      })
{
    // Set before observeNotifications registers anything, so no posted task can find it null while
    // the controller is alive.
    m_shared->controller = this;
    m_ui->setupUi(this);
    // The list reuses the form's recent uploads view, so setupUi must run first.
    m_recentUploads =
        std::make_unique<RecentUploadsList>(m_ui->recentUploadsView, m_connections, m_windows, m_uploadStatus);
    setUpViews();
    setUpMenus();
    m_imageTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the mark is to stay its two seconds.
    m_imageTimer.setTimerType(Qt::PreciseTimer);
    m_imageTimer.setInterval(successImageMilliseconds);
    // The timer only hides the mark; uploadEnd restarts it, so a second upload ending within two
    // seconds keeps the mark up longer.
    connect(&m_imageTimer, &QTimer::timeout, this, &QVPopupViewController::setImageStatus);
    observeNotifications();
    // The list is first filled when the popover first opens or an upload changes it: the rows read encrypted
    // settings, which the launch makes readable only after this controller exists.
    updateQueue();
}

// Defaulted here, where the form and list types are complete, as their unique pointers require to
// delete them.
QVPopupViewController::~QVPopupViewController() = default;

void QVPopupViewController::setUpViews()
{
    // Stays hidden until setHeaderImage receives a non-null pixmap.
    m_ui->headerImageView->hide();
    // StrongFocus lets showEvent hand the keyboard focus to the popover itself.
    setFocusPolicy(Qt::StrongFocus);
    setUpLooks();
    setUpButtons();
    setUpStatusArea();
    // The tip area starts empty and hidden; setUpHelp decides on each opening whether to show it.
    m_ui->didYouKnowLabel->clear();
    m_ui->didYouKnowView->hide();
}

void QVPopupViewController::setUpLooks()
{
    // Auto-fill with the Base role paints the background in the palette's Base colour instead of
    // leaving it transparent.
    m_ui->backgroundImageView->setAutoFillBackground(true);
    m_ui->backgroundImageView->setBackgroundRole(QPalette::Base);
    // The menu indicator is removed, so buttons carrying a menu keep a plain icon.
    m_ui->topBar->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 4px; padding: 2px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 70); }"
        "QToolButton::menu-indicator { image: none; width: 0px; }"
        "QLabel { color: white; }"));
    m_ui->didYouKnowView->setAutoFillBackground(true);
    m_ui->didYouKnowView->setStyleSheet(
        QStringLiteral("#didYouKnowView { background: #f1f3f5; border-top: 1px solid #dde1e5; }"
                       "#didYouKnowLabel { color: #4a515a; }"
                       "QToolButton { border: none; }"));
}

void QVPopupViewController::setUpButtons()
{
    // One table sets the icon, accessible name and tooltip of each of the four top-bar buttons.
    // The screenshot button gets its menu in setUpMenus, not a click slot.
    const struct
    {
        QToolButton *button;
        const char *image;
        QString name;
    } buttons[] = {
        {m_ui->composeNoteButton, "note", MenubarStrings::composeNote},
        {m_ui->startScreenRecordingButton, "recording", MenubarStrings::startScreenRecording},
        {m_ui->captureScreenshotButton, "screenshot", MenubarStrings::captureScreenshot},
        {m_ui->menuButton, "menu", MenubarStrings::menu},
    };
    for (const auto &entry : buttons) {
        // PopoverImages::icon caches one icon per image name, so repeated setup reuses it.
        entry.button->setIcon(PopoverImages::icon(QLatin1String(entry.image)));
        entry.button->setAccessibleName(entry.name);
        entry.button->setToolTip(entry.name);
    }
    m_ui->disableHelpButton->setIcon(PopoverImages::icon(QStringLiteral("close")));
    connect(m_ui->composeNoteButton, &QToolButton::clicked, this, &QVPopupViewController::composeNote);
    connect(m_ui->startScreenRecordingButton, &QToolButton::clicked, this,
            &QVPopupViewController::captureScreenRecording);
    connect(m_ui->menuButton, &QToolButton::clicked, this, &QVPopupViewController::menuButtonPressed);
    connect(m_ui->disableHelpButton, &QToolButton::clicked, this, &QVPopupViewController::disableHelp);
    // The shortcut is parented to the popover, so Escape closes it whenever the popover's window
    // is active.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QVPopupViewController::closeButtonPressed);
}

// The ring and the success mark share one place beside the status line.
void QVPopupViewController::setUpStatusArea()
{
    // A child of the wrapper, sized to the wrapper's rect once here; later resizes of the wrapper
    // do not resize it.
    m_progressView = new PCProgressView(m_ui->progressWrapperView);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setGeometry(m_ui->progressWrapperView->rect());
    m_progressView->setProgressLineWidth(2.0);
    m_progressView->setBackgroundLineWidth(2.0);
    // White on a transparent track, so only the filled part of the ring shows.
    m_progressView->setProgressLineColor(Qt::white);
    m_progressView->setBackgroundLineColor(Qt::transparent);
    // Stays hidden until the first percentage reaches setUploadPercentage.
    m_progressView->hide();

    m_ui->successImage->setPixmap(PopoverImages::pixmap(QStringLiteral("success"), QSize(20, 20)));
    m_ui->successImage->hide();
    // updateQueue shows this icon only while the queue holds entries.
    m_ui->queueImage->setPixmap(PopoverImages::pixmap(QStringLiteral("queue"), QSize(16, 16)));
}

// The popover itself takes the focus when it opens, so no button looks pressed and Escape closes it.
void QVPopupViewController::showEvent(QShowEvent *event)
{
    // The base call comes first, so the widget is already shown when it takes the focus.
    QWidget::showEvent(event);
    setFocus();
}

QAction *QVPopupViewController::addMenuItem(QMenu *menu, const QString &objectName, const QString &title,
                                            void (QVPopupViewController::*action)())
{
    QAction *item = menu->addAction(MenuText::escaped(title));
    item->setObjectName(objectName);
    // Queued: the work runs after the menu has closed and its event has returned.
    if (action)
        connect(item, &QAction::triggered, this, action, Qt::QueuedConnection);
    return item;
}

void QVPopupViewController::setUpMenus()
{
    // Both menus are children of this controller, and their items are found later by object name
    // in updateCaptureActionsVisibility and applyQuickActionShortcuts; renaming an item here
    // breaks those lookups.
    m_screenshotMenu = new QMenu(this);
    m_screenshotMenu->setObjectName(QStringLiteral("screenshotMenu"));
    addMenuItem(m_screenshotMenu, QStringLiteral("captureAndUploadMenu"), MenubarStrings::captureAndUploadScreen,
                &QVPopupViewController::captureAndUpload);
    addMenuItem(m_screenshotMenu, QStringLiteral("captureAndUploadSelectionMenu"),
                MenubarStrings::captureAndUploadSelection, &QVPopupViewController::captureAndUploadSelection);
    addMenuItem(m_screenshotMenu, QStringLiteral("captureAndAnnotateMenu"), MenubarStrings::captureAndAnnotate,
                &QVPopupViewController::captureAndAnnotate);
    addMenuItem(m_screenshotMenu, QStringLiteral("captureAndroidMenu"), MenubarStrings::captureAndUploadAndroidScreen,
                &QVPopupViewController::captureAndroidScreenshot);
    addMenuItem(m_screenshotMenu, QStringLiteral("captureiOSMenu"), MenubarStrings::captureAndUploadiOSScreen,
                &QVPopupViewController::captureiOSScreenshot);
    // Attached to the screenshot button, which has no clicked slot of its own.
    m_ui->captureScreenshotButton->setMenu(m_screenshotMenu);

    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    addMenuItem(m_mainMenu, QStringLiteral("uploadFromClipboardMenuItem"), MenubarStrings::uploadFromClipboard,
                &QVPopupViewController::uploadFromClipboard);
    addMenuItem(m_mainMenu, QStringLiteral("captureScreenRecordingMenuItem"),
                MenubarStrings::captureScreenRecording, &QVPopupViewController::captureScreenRecording);
    addMenuItem(m_mainMenu, QStringLiteral("composeNoteMenuItem"), QStringLiteral("Compose Note..."),
                &QVPopupViewController::composeNote);
    // The annotate item exists in both menus under different object names; visibility and
    // shortcuts are applied to both.
    addMenuItem(m_mainMenu, QStringLiteral("captureAndAnnotateMenuButton"), MenubarStrings::captureAndAnnotate,
                &QVPopupViewController::captureAndAnnotate);
    m_mainMenu->addSeparator();
    // Its submenu is refilled by rebuildConnectionsMenu on each opening. Tooltips are turned on so
    // the disabled placeholder item can show its hint.
    m_connectionsMenuItem =
        addMenuItem(m_mainMenu, QStringLiteral("connectionsMenuItem"), QStringLiteral("Active Connection"), nullptr);
    m_connectionsMenuItem->setData(connectionsMenuTag);
    m_connectionsMenuItem->setMenu(new QMenu(m_mainMenu));
    m_connectionsMenuItem->menu()->setToolTipsVisible(true);
    addMenuItem(m_mainMenu, QStringLiteral("openHistoryWindowMenuItem"), QStringLiteral("Upload History..."),
                &QVPopupViewController::openHistoryWindow);
    m_mainMenu->addSeparator();
    addMenuItem(m_mainMenu, QStringLiteral("openSettingsWindowMenuItem"), MenubarStrings::preferences,
                &QVPopupViewController::openSettingsWindow);
    addMenuItem(m_mainMenu, QStringLiteral("openAboutWindowMenuItem"), MenubarStrings::aboutFerrywing,
                &QVPopupViewController::openAboutWindow);
    addMenuItem(m_mainMenu, QStringLiteral("helpMenuItem"), QStringLiteral("Help"), &QVPopupViewController::help);
    m_mainMenu->addSeparator();
    addMenuItem(m_mainMenu, QStringLiteral("quitAppMenuItem"), MenubarStrings::quitFerrywing,
                &QVPopupViewController::quitApp);
    // No capture callbacks are set yet at this point, so all capture items start hidden until
    // setCaptureActions supplies them.
    updateCaptureActionsVisibility();
}

void QVPopupViewController::observeNotifications()
{
    using Self = QVPopupViewController;
    // Views change on the main thread only; a controller gone by then is skipped.
    const auto later = [shared = m_shared](std::function<void(Self &)> work) {
        Dispatch::onMainThread([controller = shared->controller, work = std::move(work)] {
            if (controller)
                work(*controller);
        });
    };
    // Turns a member function into a handler that posts the call through later.
    const auto call = [later](void (Self::*method)()) {
        return [later, method] { later([method](Self &self) { (self.*method)(); }); };
    };
    // NotificationCenter observers take the same path; their notification payload is ignored.
    const auto observe = [this, call](const QString &name, void (Self::*method)()) {
        m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, [run = call(method)](const Notification &) { run(); }));
    };
    // Runs on the posting thread and only zeroes the stored fraction; the ring is left as it is.
    m_observers.push_back(
        UploadEvents::onResetUploadPercentage([shared = m_shared] { shared->uploadPercentage = 0.0; }));
    m_observers.push_back(UploadEvents::onSetUploadPercentage([shared = m_shared, later](double percentage) {
        // Stored on the posting thread, so the value is current before the view catches up.
        shared->uploadPercentage = percentage / 100;
        // The view still gets the raw percentage, e.g. 42, and setUploadPercentage divides by 100
        // itself.
        later([percentage](Self &self) { self.setUploadPercentage(percentage); });
    }));
    m_observers.push_back(CoreEvents::onReloadPopover(call(&Self::reloadPopover)));
    m_observers.push_back(CoreEvents::onUploadEndDone(call(&Self::uploadEnd)));
    m_observers.push_back(CoreEvents::onClosePopover(call(&Self::closePopover)));
    m_observers.push_back(
        CoreEvents::onSetStatus([later](const QString &text) { later([text](Self &self) { self.setStatus(text); }); }));
    m_observers.push_back(CoreEvents::onUpdateQueue(call(&Self::updateQueue)));
    // Named notifications lead to the same main-thread dispatch as the typed events above.
    observe(MenubarStrings::openSettingsWindow, &Self::openSettingsWindow);
    observe(MenubarStrings::popoverWillBeShown, &Self::popoverWillBeShown);
}

void QVPopupViewController::setStatusItemPopup(QVMenuBarPopoverItem *item)
{
    // Held without ownership; closePopover does nothing while it is null.
    m_statusItemPopup = item;
}

QVMenuBarPopoverItem *QVPopupViewController::statusItemPopup() const
{
    return m_statusItemPopup;
}

void QVPopupViewController::setCaptureActions(CaptureActions actions)
{
    m_captureActions = std::move(actions);
    // Visibility is recomputed at once, so the menus match the new callbacks without waiting for
    // the next opening.
    updateCaptureActionsVisibility();
}

void QVPopupViewController::setShortcutReader(ShortcutReader reader)
{
    // Read by showShortcut; while it is empty, no shortcuts are shown.
    m_shortcutReader = std::move(reader);
}

void QVPopupViewController::setQuitCommand(std::function<void()> quit)
{
    // quitApp does nothing while this is empty.
    m_quit = std::move(quit);
}

void QVPopupViewController::setHeaderImage(const QPixmap &image)
{
    m_ui->headerImageView->setPixmap(image);
    // A null pixmap hides the view, so passing QPixmap() removes the header.
    m_ui->headerImageView->setVisible(!image.isNull());
}

QLabel *QVPopupViewController::headerImageView() const
{
    return m_ui->headerImageView;
}

double QVPopupViewController::uploadPercentage() const
{
    // Returns the stored fraction, e.g. 0.42 for 42 %, not the percentage the events carry.
    return m_shared->uploadPercentage;
}

void QVPopupViewController::updateCaptureActionsVisibility()
{
    // Each callback that is set makes its items visible; the screenshot button shows if any one of
    // the four is set.
    const bool screenshots = bool(m_captureActions.captureAndUploadScreenshot);
    const bool annotate = bool(m_captureActions.captureAndAnnotate);
    const bool android = bool(m_captureActions.captureAndroidScreenshot);
    const bool iOS = bool(m_captureActions.captureiOSScreenshot);
    for (const char *name : {"captureAndUploadMenu", "captureAndUploadSelectionMenu"})
        m_screenshotMenu->findChild<QAction *>(QLatin1String(name))->setVisible(screenshots);
    m_screenshotMenu->findChild<QAction *>(QStringLiteral("captureAndAnnotateMenu"))->setVisible(annotate);
    m_mainMenu->findChild<QAction *>(QStringLiteral("captureAndAnnotateMenuButton"))->setVisible(annotate);
    m_screenshotMenu->findChild<QAction *>(QStringLiteral("captureAndroidMenu"))->setVisible(android);
    m_screenshotMenu->findChild<QAction *>(QStringLiteral("captureiOSMenu"))->setVisible(iOS);
    m_ui->captureScreenshotButton->setVisible(screenshots || annotate || android || iOS);
}

// Opening

void QVPopupViewController::popoverWillBeShown()
{
    // Counts this opening and picks the tip before anything else runs.
    setUpHelp();
    // The list refresh and the signal it emits can run other code; if that destroys the
    // controller, the rest is skipped.
    const QPointer<QVPopupViewController> self(this);
    updateQueue();
    rebuildRecentUploads();
    if (!self)
        return;
    // Clears the status line without animation, unlike setStatus.
    AnimatedSetString::setStringValue(m_ui->statusText, QString());
    m_ui->successImage->hide();
    // The connections menu and shortcut labels are rebuilt on each opening, so changes made
    // elsewhere appear.
    rebuildConnectionsMenu();
    applyQuickActionShortcuts();
    CoreEvents::doSync();
}

void QVPopupViewController::setUpHelp()
{
    SecureDefaults &settings = SecureDefaults::shared();
    const bool helpDisabled = settings.value(PaneSettings::disableHelp);
    const qint64 shows = settings.value(MenubarSettings::popupShows);
    // The counter is stored already incremented, but the check uses the old value: the first
    // opening sees 0.
    settings.setValue(MenubarSettings::popupShows, shows + 1);
    // Example: on the 26th opening shows is 25, 25 % 25 is 0, and with help enabled a tip is
    // shown; a count of 0 never shows one.
    if (shows != 0 && shows % tipEveryOpenings == 0 && !helpDisabled)
        showTip(MenubarStrings::tips.at(QRandomGenerator::global()->generate() % MenubarStrings::tips.size()));
    else
        hideTip();
}

void QVPopupViewController::showTip(const QString &tip)
{
    m_ui->didYouKnowLabel->setText(tip);
    // Setting a null effect deletes any fade left by disableHelp, together with its animation, so
    // the tip is fully opaque again.
    m_ui->didYouKnowView->setGraphicsEffect(nullptr);
    m_ui->didYouKnowView->show();
}

void QVPopupViewController::hideTip()
{
    m_ui->didYouKnowLabel->clear();
    m_ui->didYouKnowView->hide();
}

void QVPopupViewController::disableHelp()
{
    // The setting is saved first; the fade that follows is only visual.
    SecureDefaults::shared().setValue(PaneSettings::disableHelp, true);
    // The view owns the effect and the effect owns the animation, so removing the effect also
    // disposes of the animation.
    auto *fade = new QGraphicsOpacityEffect(m_ui->didYouKnowView);
    m_ui->didYouKnowView->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", fade);
    animation->setDuration(tipFadeMilliseconds);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // hideTip clears and hides the tip only after the fade ends; the effect stays on the view
    // until showTip removes it.
    connect(animation, &QPropertyAnimation::finished, this, &QVPopupViewController::hideTip);
    animation->start();
}

void QVPopupViewController::rebuildConnectionsMenu()
{
    QMenu *menu = m_connectionsMenuItem->menu();
    // Cleared on every call; the actions the submenu owns are deleted, along with their
    // connections.
    menu->clear();
    const QVariantList connections = m_connections.getConnectionsDictionaryCorrectlySorted();
    // With no connections, one disabled item explains why, and its tooltip points to the
    // preferences.
    if (connections.isEmpty()) {
        QAction *none = menu->addAction(MenubarStrings::noConnectionsAvailable);
        none->setEnabled(false);
        none->setToolTip(MenubarStrings::setUpConnectionInPreferences);
        return;
    }
    // The sorted records carry their "key"; the active one may not.
    const QVariantMap active = withoutKey(m_connections.getCurrectlyActiveConnection());
    for (int tag = 0; tag < connections.size(); ++tag) {
        const QVariantMap record = connections.at(tag).toMap();
        QAction *item = menu->addAction(MenuText::escaped(record.value(CoreStrings::name).toString()));
        // The tag is the position in the sorted list, which makeConnectionActive reads again when
        // the item fires.
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(!active.isEmpty() && withoutKey(record) == active);
        showShortcut(item, record.value(ConnectionFields::Field::shortcutData).toByteArray());
        // Queued, like the items from addMenuItem, so the switch runs after the menu has closed.
        connect(item, &QAction::triggered, this, [this, tag] { updateActiveConnection(tag); }, Qt::QueuedConnection);
    }
}

void QVPopupViewController::applyQuickActionShortcuts()
{
    // Maps each stored global shortcut to the menu items it starts; the annotate shortcut goes on
    // both annotate items.
    const struct
    {
        const QString &command;
        QList<const char *> items;
    } pairs[] = {
        {CoreStrings::Shortcut::captureScreen, {"captureAndUploadMenu"}},
        {CoreStrings::Shortcut::captureSelection, {"captureAndUploadSelectionMenu"}},
        {CoreStrings::Shortcut::captureAnnotate, {"captureAndAnnotateMenu", "captureAndAnnotateMenuButton"}},
        {CoreStrings::Shortcut::captureAndroid, {"captureAndroidMenu"}},
        {CoreStrings::Shortcut::captureiOS, {"captureiOSMenu"}},
        {CoreStrings::Shortcut::pasteboardUpload, {"uploadFromClipboardMenuItem"}},
        {CoreStrings::Shortcut::screenRecording, {"captureScreenRecordingMenuItem"}},
        {CoreStrings::Shortcut::composeNote, {"composeNoteMenuItem"}},
    };
    for (const auto &pair : pairs) {
        // Read fresh on each opening, so a shortcut changed in the settings appears here the next
        // time the popover opens.
        const QByteArray archive = SecureDefaults::shared().value(CoreSettings::shortcut(pair.command));
        for (const char *name : pair.items)
            showShortcut(findChild<QAction *>(QLatin1String(name)), archive);
    }
}

// Shown only: the global hot key does the work, so the item must not fire a second time.
void QVPopupViewController::showShortcut(QAction *action, const QByteArray &data)
{
    // Any missing piece (no action, no data or no reader) leaves the item without a shortcut.
    if (!action || data.isEmpty() || !m_shortcutReader)
        return;
    // The reader returns no value for data it cannot turn into a key sequence.
    const std::optional<QKeySequence> shortcut = m_shortcutReader(data);
    if (!shortcut)
        return;
    action->setShortcut(*shortcut);
    // WidgetShortcut limits the key to the moment the widget holding the action has focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Asks Qt to draw the keys beside the item even in context menus, where some platforms leave
    // them out.
    action->setShortcutVisibleInContextMenu(true);
}

// A closed popover's list waits for the next opening, which rebuilds it anyway: with many files queued, a rebuild
// after every upload would cost more than the uploads themselves. An open one rebuilds at a pace, once for all the
// uploads that ended meanwhile, and not between one upload's end and the next one's start.
void QVPopupViewController::refresh()
{
    updateQueue();
    // The queue count updates at once either way; only the list rebuild is scheduled.
    if (isVisible())
        m_listRebuild.request();
}

void QVPopupViewController::rebuildRecentUploads()
{
    // Cancels any scheduled rebuild, since this one already covers it.
    m_listRebuild.cancel();
    // The list takes a percentage, so the stored fraction is scaled back, e.g. 0.42 to 42.
    m_recentUploads->refresh(m_shared->uploadPercentage * 100);
    emit recentUploadsRefreshRequested();
}

// Status area

void QVPopupViewController::setUploadPercentage(double percentage)
{
    // Each update shows the ring and hides a success mark still up from the previous upload.
    if (m_progressView->isHidden())
        m_progressView->show();
    if (!m_ui->successImage->isHidden())
        m_ui->successImage->hide();
    // The ring takes a fraction, e.g. 42 becomes 0.42.
    m_progressView->setProgress(percentage / 100, true);
}

void QVPopupViewController::uploadEnd()
{
    m_progressView->hide();
    // Starting an active timer restarts it, so the two seconds count from the latest upload end.
    m_imageTimer.start();
    m_ui->successImage->show();
    // Reset so a later list rebuild passes 0 instead of the finished upload's last value.
    m_shared->uploadPercentage = 0.0;
    refresh();
}

void QVPopupViewController::setImageStatus()
{
    // Stopping covers direct calls; on timeout the single-shot timer has already stopped.
    m_imageTimer.stop();
    m_ui->successImage->hide();
}

void QVPopupViewController::setStatus(const QString &text)
{
    AnimatedSetString::setAnimatedStringValue(m_ui->statusText, text);
}

// An upload that failed or was aborted ends without "uploadEndDone": without a running upload the ring would
// otherwise stay at its last value as if the transfer still went on.
void QVPopupViewController::reloadPopover()
{
    // An empty in-progress value means nothing is uploading, so the ring is hidden; otherwise it
    // stays as it is.
    if (m_uploadStatus.uploadInProgress().isEmpty())
        m_progressView->hide();
    refresh();
}

void QVPopupViewController::updateQueue()
{
    // Example: three queued entries show "3" and the queue icon; an empty queue shows neither.
    const qsizetype count = SecureDefaults::shared().value(CoreSettings::queue).size();
    m_ui->queueText->setText(count > 0 ? QString::number(count) : QString());
    m_ui->queueImage->setVisible(count > 0);
}

// Connection switch

void QVPopupViewController::updateActiveConnection(int tag)
{
    // Switching is refused while an upload runs; the alert explains why, and the popover stays
    // open.
    if (SecureDefaults::shared().value(CoreSettings::isUploading)) {
        Alert::show({MenubarStrings::unableToChangeProvider, MenubarStrings::currentlyUploading});
        return;
    }
    // makeConnectionActive can run other code; if the controller is gone afterwards, closePopover
    // is not called on it.
    const QPointer<QVPopupViewController> self(this);
    makeConnectionActive(tag);
    if (self)
        closePopover();
}

// The list is read again: the menu may be older than the last change of the connections.
void QVPopupViewController::makeConnectionActive(int tag)
{
    const QVariantList connections = m_connections.getConnectionsDictionaryCorrectlySorted();
    // A tag out of range, e.g. 3 when the list now holds three records, is logged and ignored.
    if (tag < 0 || tag >= connections.size()) {
        FW_LOG_INFO(MenubarStrings::failedToUpdateActiveConnection.arg(
            QStringLiteral("no connection at index %1 of %2").arg(tag).arg(connections.size())));
        return;
    }
    // The record's key identifies the connection to activate.
    m_connections.setActiveConnection(connections.at(tag).toMap().value(CoreStrings::key).toString());
}

// Closing and menus

// Hiding also takes the highlight off the status icon.
void QVPopupViewController::closePopover()
{
    // Without a popover item set, nothing happens.
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
}

void QVPopupViewController::closeButtonPressed()
{
    closePopover();
}

void QVPopupViewController::menuButtonPressed()
{
    // Opens 20 px right of and 10 px below the menu button's top-left corner.
    m_mainMenu->popup(m_ui->menuButton->mapToGlobal(QPoint(20, 10)));
}

// Actions

void QVPopupViewController::quitApp()
{
    if (m_quit)
        m_quit();
}

void QVPopupViewController::openSettingsWindow()
{
    m_windows.openSettingsWindow();
}

void QVPopupViewController::openAboutWindow()
{
    m_windows.openAboutWindow();
}

void QVPopupViewController::openHistoryWindow()
{
    m_windows.openHistoryWindow();
}

void QVPopupViewController::help()
{
    // Closes the popover, then opens the support site the same way as the empty state's user guide
    // link.
    closePopover();
    QDesktopServices::openUrl(QUrl(CoreStrings::supportSite));
}

void QVPopupViewController::uploadFromClipboard()
{
    // The popover is closed before the clipboard upload is requested.
    closePopover();
    CoreEvents::uploadClipboard();
}

void QVPopupViewController::captureScreenRecording()
{
    m_windows.openScreenRecordingWindow();
}

void QVPopupViewController::composeNote()
{
    closePopover();
    // The note window opens in a later main-thread pass, after the close; the QPointer skips it if
    // the controller is gone by then.
    Dispatch::main([popover = QPointer<QVPopupViewController>(this)] {
        if (popover)
            popover->m_windows.composeNote();
    });
}

void QVPopupViewController::captureAndUpload()
{
    // The callback is copied before closing, so the copy stays usable whatever happens to the
    // controller during the close.
    const auto capture = m_captureActions.captureAndUploadScreenshot;
    closePopover();
    // After the delay the capture runs with false; captureAndUploadSelection passes true to the
    // same callback.
    if (capture)
        Dispatch::after(delayBeforeCapture, [capture] { capture(false); });
}

void QVPopupViewController::captureAndUploadSelection()
{
    const auto capture = m_captureActions.captureAndUploadScreenshot;
    closePopover();
    // The selection capture is queued on the high-priority global queue at once, with no delay.
    if (capture)
        Dispatch::global(Dispatch::Priority::High, [capture] { capture(true); });
}

void QVPopupViewController::captureAndAnnotate()
{
    const auto annotate = m_captureActions.captureAndAnnotate;
    closePopover();
    // Annotation waits the same delay as the full-screen capture.
    if (annotate)
        Dispatch::after(delayBeforeCapture, annotate);
}

void QVPopupViewController::captureAndroidScreenshot()
{
    const auto capture = m_captureActions.captureAndroidScreenshot;
    closePopover();
    // Device captures are only posted to the main thread to run after the current event, with no
    // delay.
    if (capture)
        Dispatch::main(capture);
}

void QVPopupViewController::captureiOSScreenshot()
{
    const auto capture = m_captureActions.captureiOSScreenshot;
    closePopover();
    if (capture)
        Dispatch::main(capture);
}
