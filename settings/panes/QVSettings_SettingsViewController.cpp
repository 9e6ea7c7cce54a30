/*
 * Builds the general settings form and keeps its five plain checkboxes in step with the shared
 * secure defaults. The constructor lays out the rows, then restoreControls fills the boxes while
 * their signals are blocked. After that, any toggle of those five boxes runs save, which writes
 * all five values, flushes the defaults and calls the menu bar icon update and the settings
 * followers. The launch-at-login box skips save and drives its login item controller directly. The
 * command-line row asks the injected installer for its state each time the pane is shown.
 */
#include "settings/panes/QVSettings_SettingsViewController.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/SettingsFollowers.h"
#include "core/app/QVLoginItemController.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"
#include "settings/SettingsStrings.h"
#include "settings/ShortcutRecorder.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace General = SettingsStrings::General;

QVSettings_SettingsViewController::QVSettings_SettingsViewController(SettingsFollowers &followers, QWidget *parent,
                                                                     CliInstaller cliInstaller)
    : QWidget(parent),
      m_followers(followers),
      m_cliInstaller(std::move(cliInstaller))
{
    setObjectName(QStringLiteral("QVSettings_SettingsViewController"));
    auto *layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setVerticalSpacing(10);

    addLaunchAtLogin();
    m_notifications = addControl("notifications", QStringLiteral("Show desktop notifications"));
    m_notifications->setAccessibleName(SettingsStrings::Accessible::notifications);
    m_tipsTricks = addControl("tipsTricks", QStringLiteral("Show tips and tricks"));
    m_monochrome = addControl("monochrome", QStringLiteral("Monochrome tray icon"));
    m_filenames = addControl("filenames", QStringLiteral("Show file names"));
    m_shortener = addControl("shortener", QStringLiteral("Shorten links"));
    layout->addRow(QStringLiteral("Startup:"), m_launchAtLogin);
    layout->addRow(QStringLiteral("Notifications:"), m_notifications);
    layout->addRow(QStringLiteral("Tips:"), m_tipsTricks);
    layout->addRow(QStringLiteral("Tray:"), m_monochrome);
    layout->addRow(QStringLiteral("Uploads:"), m_filenames);
    // An empty label places the shortening box under the "Uploads:" row, so the two read as one
    // group.
    layout->addRow(QString(), m_shortener);
    addShortcutRecorders(layout);
    layout->addRow(QStringLiteral("Command line:"), buildCli());
    // The width is at least 480 and the height follows the hint, so a 420x300 hint gives 480x300.
    // This runs after every row is added, so the hint covers the whole form.
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));

    // Runs last, once every box exists; until then the boxes show unchecked whatever is stored.
    restoreControls();
}

// Shows the registration as read when the pane is made; a refused change leaves the box as the user set it.
void QVSettings_SettingsViewController::addLaunchAtLogin()
{
    m_launchAtLoginCtrl = new QVLoginItemController(CoreStrings::loginHelperIdentifier, this);
    m_launchAtLogin = new QCheckBox(QStringLiteral("Launch Ferrywing at login"));
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    m_launchAtLogin->setAccessibleName(SettingsStrings::Accessible::launchAtLogin);
    m_launchAtLogin->setChecked(m_launchAtLoginCtrl->startAtLogin());
    // Toggling goes only to the controller and not to save, so this setting is never written to
    // the secure defaults.
    connect(m_launchAtLogin, &QCheckBox::toggled, m_launchAtLoginCtrl, &QVLoginItemController::setStartAtLogin);
}

void QVSettings_SettingsViewController::addShortcutRecorders(QFormLayout *layout)
{
    layout->addRow(QStringLiteral("Upload from clipboard:"),
                   new ShortcutRecorder("shortcutView", CoreStrings::Shortcut::pasteboardUpload,
                                        SettingsStrings::Accessible::pasteboardUploadShortcut));
    layout->addRow(QStringLiteral("Start screen recording:"),
                   new ShortcutRecorder("shortcutRecording", CoreStrings::Shortcut::screenRecording,
                                        SettingsStrings::Accessible::screenRecordingShortcut));
    layout->addRow(QStringLiteral("Compose note:"),
                   new ShortcutRecorder("shortcutComposeNote", CoreStrings::Shortcut::composeNote,
                                        SettingsStrings::Accessible::composeNoteShortcut));
}

QCheckBox *QVSettings_SettingsViewController::addControl(const char *name, const QString &title)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(QString::fromLatin1(name));
    // Every box made here shares save, so one toggle rewrites all five settings from the boxes'
    // current states.
    connect(box, &QCheckBox::toggled, this, &QVSettings_SettingsViewController::save);
    return box;
}

void QVSettings_SettingsViewController::restoreControls()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    // Without blocking, each setChecked would run save while the later boxes still hold their
    // initial states, overwriting stored values that have not been restored yet.
    const QSignalBlocker notifications(m_notifications);
    const QSignalBlocker tips(m_tipsTricks);
    const QSignalBlocker filenames(m_filenames);
    const QSignalBlocker monochrome(m_monochrome);
    const QSignalBlocker shortener(m_shortener);
    restoreTipsTricks();
    m_filenames->setChecked(settings.value(PaneSettings::filenames));
    m_monochrome->setChecked(settings.value(PaneSettings::monochrome));
    m_shortener->setChecked(settings.value(UploadSettings::shortener));
    // Stored the other way round, like "disableHelp": YES switches the feature off.
    m_notifications->setChecked(!settings.value(CoreSettings::notifications));
}

QWidget *QVSettings_SettingsViewController::buildCli()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_installCliButton = new QPushButton;
    m_installCliButton->setObjectName(QStringLiteral("installCliButton"));
    m_installCliButton->setAccessibleName(SettingsStrings::Accessible::installCli);
    connect(m_installCliButton, &QPushButton::clicked, this, &QVSettings_SettingsViewController::installCliAction);
    // Wide enough for either title with room around it: the style's own margins leave "Uninstall CLI" at the edges.
    const QFontMetrics metrics = m_installCliButton->fontMetrics();
    // For example, titles 70 and 90 pixels wide at a font height of 16 give a minimum width of 90
    // + 32 = 122.
    m_installCliButton->setMinimumWidth(std::max(metrics.horizontalAdvance(SettingsStrings::Cli::install),
                                                 metrics.horizontalAdvance(SettingsStrings::Cli::uninstall))
                                        + 2 * metrics.height());
    auto *help = new QToolButton;
    help->setObjectName(QStringLiteral("cliHelpButton"));
    help->setText(QStringLiteral("?"));
    help->setAccessibleName(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(CoreStrings::supportSite + General::cliHelpPage)); });
    layout->addWidget(m_installCliButton);
    layout->addWidget(help);
    layout->addStretch(1);
    // Gives the button its first title; it was created without text.
    reloadCliButton();
    return row;
}

void QVSettings_SettingsViewController::installCliAction()
{
    // The installer gets a callback and this pane. The title is refreshed only when the installer
    // calls back.
    m_cliInstaller.installCliAction([this] { reloadCliButton(); }, this);
}

void QVSettings_SettingsViewController::reloadCliButton()
{
    m_installCliButton->setText(m_cliInstaller.isCliInstalled() ? SettingsStrings::Cli::uninstall
                                                                : SettingsStrings::Cli::install);
}

// The popover's close button turns the tips off too, and the uploads pane shortening, so both boxes are read again
// whenever the pane is shown.
void QVSettings_SettingsViewController::showEvent(QShowEvent *event)
{
    // Refreshes the title in case the tool was installed or removed while the pane was hidden.
    reloadCliButton();
    // Blocked so that re-reading these two boxes does not fire save and rewrite all five settings.
    const QSignalBlocker tips(m_tipsTricks);
    const QSignalBlocker shortener(m_shortener);
    restoreTipsTricks();
    m_shortener->setChecked(SecureDefaults::shared().value(UploadSettings::shortener));
    QWidget::showEvent(event);
}

void QVSettings_SettingsViewController::restoreTipsTricks()
{
    // The stored value means help is disabled, so the box shows its negation: a stored true gives
    // an unchecked box.
    m_tipsTricks->setChecked(!SecureDefaults::shared().value(PaneSettings::disableHelp));
}

void QVSettings_SettingsViewController::save()
{
    SecureDefaults &settings = SecureDefaults::shared();
    // Reads all five boxes, not only the one that was toggled; tips and notifications are stored
    // negated.
    settings.setValue(PaneSettings::filenames, m_filenames->isChecked());
    settings.setValue(PaneSettings::disableHelp, !m_tipsTricks->isChecked());
    settings.setValue(PaneSettings::monochrome, m_monochrome->isChecked());
    settings.setValue(UploadSettings::shortener, m_shortener->isChecked());
    settings.setValue(CoreSettings::notifications, !m_notifications->isChecked());
    // Flushes before the two calls below, so they run only after the new values are written.
    settings.defaults().synchronize();
    CoreEvents::updateMenuBarIcon();
    m_followers.reloadObserverStatus();
}
