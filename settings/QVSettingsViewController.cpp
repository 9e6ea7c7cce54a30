/*
 * Builds the preferences window: eight panes made up front and a toolbar with one checkable action
 * per pane, both indexed by the same tag. The constructor fills m_panes by tag and puts a
 * size-holding plain widget where no pane is made, as for sync without a driver. It hides every
 * pane and only then builds the toolbar, which needs those placeholders to disable their actions.
 * switchViewControllerWithTag swaps the central widget and fits the window to the pane. The show
 * methods route to it.
 */
#include "settings/QVSettingsViewController.h"

#include "platform/base/NotificationCenter.h"
#include "settings/panes/QVSettings_AboutViewController.h"
#include "settings/panes/QVSettings_AndroidScreenshotViewController.h"
#include "settings/panes/QVSettings_LandingPageViewController.h"
#include "settings/panes/QVSettings_ScreenshotsViewController.h"
#include "settings/panes/QVSettings_SettingsViewController.h"
#include "settings/panes/QVSettings_SyncViewController.h"
#include "settings/panes/QVSettings_UploadsViewController.h"
#include "settings/SettingsStrings.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <cstring>

namespace Window = SettingsStrings::Window;

namespace {

// The theme has some icons only in smaller sizes, and a smaller icon sets its label higher: every icon is drawn at
// the toolbar's size, so the labels line up.
QIcon evenIcon(const QIcon &icon, QSize size)
{
    // A transparent square of the toolbar size, with the icon scaled to fit without distortion and
    // centred. For a 32×32 toolbar, a 4:3 icon becomes 32×24, drawn at (0, 4).
    QPixmap even(size);
    even.fill(Qt::transparent);
    QPainter painter(&even);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap scaled = icon.pixmap(size).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    painter.end();
    return QIcon(even);
}

// Tags named because they are used apart from the fill loop; the other panes use bare numbers.
constexpr int landingPageTag = 4;
constexpr int syncTag = 5;

struct PaneItem
{
    QString windowTitle;
    QString label;
    QString identifier;
    QStyle::StandardPixmap icon;
};

// By tag. The panes of the uploads, screenshot, landing-page, sync and mirroring settings keep their places.
const std::array<PaneItem, QVSettingsViewController::paneCount> &paneItems()
{
    // Built on the first call. Its order must match the tags used to fill m_panes in the
    // constructor.
    static const std::array<PaneItem, QVSettingsViewController::paneCount> items = {{
        {Window::preferences, QStringLiteral("General"), Window::settingsItem, QStyle::SP_ComputerIcon},
        {Window::connection, QStringLiteral("Connections"), Window::connectionsItem, QStyle::SP_DriveNetIcon},
        {Window::uploads, QStringLiteral("Uploads"), Window::uploads, QStyle::SP_ArrowUp},
        {Window::screenshots, QStringLiteral("Screenshots"), Window::screenshots, QStyle::SP_DesktopIcon},
        {Window::landingPage, QStringLiteral("Landing page"), Window::landingPage, QStyle::SP_FileDialogContentsView},
        {Window::sync, QStringLiteral("Sync"), Window::sync, QStyle::SP_BrowserReload},
        {Window::mirror, QStringLiteral("Mirror"), Window::mirror, QStyle::SP_DriveHDIcon},
        {Window::about, QStringLiteral("About"), Window::about, QStyle::SP_MessageBoxInformation},
    }};
    return items;
}

}

QVSettingsViewController::QVSettingsViewController(ConnectionStore &store, SettingsFollowers &followers,
                                                   QVSyncDriver *sync, ConnectionTester tester)
{
    setObjectName(QStringLiteral("Settings"));
    // Kept in typed members too, for the accessors at the end.
    m_settingsViewController = new QVSettings_SettingsViewController(followers, this);
    m_serverViewController = new QVSettings_ServerViewController(store, followers, std::move(tester), this);
    m_panes[0] = m_settingsViewController;
    m_panes[1] = m_serverViewController;
    m_panes[2] = new QVSettings_UploadsViewController(this);
    m_panes[3] = new QVSettings_ScreenshotsViewController(followers, this);
    m_panes[landingPageTag] = new QVSettings_LandingPageViewController(sync, this);
    // Without a sync driver, slot 5 stays null and gets a placeholder in the loop below.
    if (sync)
        m_panes[syncTag] = new QVSettings_SyncViewController(*sync, this);
    m_panes[6] = new QVSettings_AndroidScreenshotViewController(this);
    m_panes[7] = new QVSettings_AboutViewController(this);
    for (int tag = 0; tag < paneCount; ++tag) {
        if (m_panes[tag])
            continue;
        m_panes[tag] = new QWidget(this);
        // A placeholder takes the general pane's size, so showing one would not resize the window.
        m_panes[tag]->setFixedSize(m_settingsViewController->size());
    }
    for (QWidget *pane : m_panes)
        pane->hide();
    buildToolbar();

    // Opens on the general pane, then centres the window on the primary screen's free area when
    // there is a screen.
    switchViewControllerWithTag(0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void QVSettingsViewController::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("toolbar"));
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With the window's context menu also off, the user is left no way to hide the toolbar.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The group makes the actions exclusive: checking one unchecks the last.
    auto *group = new QActionGroup(this);
    for (int tag = 0; tag < paneCount; ++tag) {
        const PaneItem &item = paneItems()[tag];
        QAction *action = m_toolbar->addAction(evenIcon(style()->standardIcon(item.icon), m_toolbar->iconSize()),
                                               item.label);
        action->setObjectName(item.identifier);
        action->setCheckable(true);
        action->setData(tag);
        // Panes still to come show where they will be, without controls that do nothing.
        // A pane still to come is a plain widget that only holds the window's size.
        const bool built = m_panes[tag]->metaObject() != &QWidget::staticMetaObject;
        action->setEnabled(built);
        if (!built)
            action->setToolTip(SettingsStrings::ToolTip::paneNotBuiltYet.arg(item.label));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] { switchViewControllerWithTag(tag); });
        m_items[tag] = action;
    }
}

void QVSettingsViewController::switchViewControllerWithTag(int tag)
{
    // Out-of-range tags are ignored, which also keeps m_items and m_panes in bounds.
    if (tag < 0 || tag >= paneCount)
        return;
    NotificationCenter::defaultCenter().post(SettingsStrings::Notification::closeLandingPagePreviewPopover);
    setWindowTitle(paneItems()[tag].windowTitle);
    m_items[tag]->setChecked(true);
    QWidget *pane = m_panes[tag];
    // The notification, title and check run before this, so picking the shown pane only refreshes
    // them.
    if (centralWidget() == pane)
        return;
    // takeCentralWidget hands the old pane back, where setCentralWidget would delete it.
    // Reparenting keeps it owned by the window.
    if (QWidget *old = takeCentralWidget()) {
        // The window keeps every pane, shown or not.
        old->setParent(this);
        old->hide();
    }
    setCentralWidget(pane);
    pane->show();
    // The window takes the pane's size; a resize keeps its top edge where it was.
    layout()->activate();
    setFixedSize(sizeHint());
}

void QVSettingsViewController::showConnectionSettings()
{
    switchViewControllerWithTag(1);
}

void QVSettingsViewController::showLandingPageSettings()
{
    switchViewControllerWithTag(landingPageTag);
}

void QVSettingsViewController::showWindow()
{
    show();
    raise();
    activateWindow();
}

void QVSettingsViewController::showSection(const char *section)
{
    // Unknown section names are ignored. Nothing here shows the window.
    if (std::strcmp(section, "connections") == 0)
        showConnectionSettings();
    else if (std::strcmp(section, "landingPage") == 0)
        showLandingPageSettings();
}

QToolBar *QVSettingsViewController::toolbar() const
{
    return m_toolbar;
}

QWidget *QVSettingsViewController::pane(int tag) const
{
    return tag >= 0 && tag < paneCount ? m_panes[tag] : nullptr;
}

QVSettings_SettingsViewController *QVSettingsViewController::settingsViewController() const
{
    return m_settingsViewController;
}

QVSettings_ServerViewController *QVSettingsViewController::serverViewController() const
{
    return m_serverViewController;
}
