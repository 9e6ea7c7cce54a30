/*
 * Builds the screenshot settings pane and keeps its controls and the stored capture settings in
 * step. The constructor lays out three group boxes and then reads every stored value into them
 * once; after that, each user action writes one setting through SecureDefaults and synchronizes at
 * once. The folder watch is the one stateful part: the watch switch enables the browse button and
 * the remove checkbox, a folder is chosen in a non-modal dialog and checked before it is stored,
 * and the watched-folder label is shown only while the watch is on and a folder is known. Changes
 * to the watch also tell SettingsFollowers to reload its observer status.
 */
#include "settings/panes/QVSettings_ScreenshotsViewController.h"

#include "capture/AnnotationApplication.h"
#include "capture/CaptureSettings.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/app/SettingsFollowers.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "settings/SettingsStrings.h"
#include "settings/ShortcutRecorder.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace Screenshots = SettingsStrings::Screenshots;
namespace Accessible = SettingsStrings::Accessible;

namespace {

// Value of the "annotate_app" setting for an image application, shared by the "Default image
// application" item and every listed desktop application; 0 is the built-in editor, and larger
// values are looked up through AnnotationApplication::forSetting.
constexpr qint64 imageApplication = 1;
// Item data: the "annotate_app" value and, for a desktop application, its desktop entry.
constexpr int entryRole = Qt::UserRole + 1;

// Each action calls this right after it changes a setting, so a change is not left waiting in the
// standard UserDefaults.
void synchronize()
{
    UserDefaults::standard().synchronize();
}

// The reason a folder cannot be watched; empty when it can.
QString folderProblem(const QString &path)
{
    // isDir is false both for a path that does not exist and for a path to a plain file, so a
    // chosen file also gets the "does not exist" message.
    const QFileInfo folder(path);
    if (!folder.isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(path);
    // Both read and execute permission are needed to list a folder's entries, so either one
    // missing counts as not readable.
    if (!folder.isReadable() || !folder.isExecutable())
        return QStringLiteral("You are not allowed to read the folder %1.").arg(path);
    return {};
}

}

QVSettings_ScreenshotsViewController::QVSettings_ScreenshotsViewController(SettingsFollowers &followers,
                                                                           QWidget *parent)
    : QWidget(parent),
      m_followers(followers)
{
    setObjectName(QStringLiteral("QVSettings_ScreenshotsViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->setSpacing(12);
    layout->addWidget(buildShortcuts());
    layout->addWidget(buildCapture());
    layout->addWidget(buildWatch());
    // Must run after the three build calls, because it writes into the widgets they create.
    awakeFromNib();
    // Keeps the layout's own height but at least 560 pixels of width; a fixed size stops the pane
    // from being resized.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

QWidget *QVSettings_ScreenshotsViewController::buildShortcuts()
{
    auto *box = new QGroupBox(QStringLiteral("Shortcuts"));
    auto *form = new QFormLayout(box);
    m_captureScreen = new ShortcutRecorder("captureScreen", CoreStrings::Shortcut::captureScreen,
                                           Accessible::captureScreen);
    m_captureSelection = new ShortcutRecorder("captureSelection", CoreStrings::Shortcut::captureSelection,
                                              Accessible::captureSelection);
    m_captureAnnotate = new ShortcutRecorder("captureAnnotate", CoreStrings::Shortcut::captureAnnotate,
                                             Accessible::captureAnnotate);
    form->addRow(QStringLiteral("Capture screen:"), m_captureScreen);
    form->addRow(QStringLiteral("Capture selection:"), m_captureSelection);
    form->addRow(QStringLiteral("Capture and annotate:"), m_captureAnnotate);
    return box;
}

QWidget *QVSettings_ScreenshotsViewController::buildCapture()
{
    auto *box = new QGroupBox(QStringLiteral("Screenshots"));
    auto *form = new QFormLayout(box);
    m_annotateSwitch = new QComboBox;
    m_annotateSwitch->setObjectName(QStringLiteral("annotateSwitch"));
    // activated fires only for a choice the user makes, not for setCurrentIndex, so loading the
    // stored value in awakeFromNib does not write it back.
    connect(m_annotateSwitch, &QComboBox::activated, this, &QVSettings_ScreenshotsViewController::annotateSwitchAction);
    m_formatSwitch = new QComboBox;
    m_formatSwitch->setObjectName(QStringLiteral("formatSwitch"));
    m_formatSwitch->setAccessibleName(Accessible::format);
    // The item order is the stored value: index 0 is PNG and 1 is JPG, because formatSwitchAction
    // stores the index and awakeFromNib selects by it.
    m_formatSwitch->addItems({QStringLiteral("PNG"), QStringLiteral("JPG")});
    connect(m_formatSwitch, &QComboBox::activated, this, &QVSettings_ScreenshotsViewController::formatSwitchAction);
    m_downscaleBtn = new QCheckBox(QStringLiteral("Downscale HiDPI screenshots"));
    m_downscaleBtn->setObjectName(QStringLiteral("downscaleBtn"));
    m_downscaleBtn->setAccessibleName(Accessible::downscale);
    // clicked, unlike toggled, is not emitted by setChecked, so restoring the stored state saves
    // nothing.
    connect(m_downscaleBtn, &QCheckBox::clicked, this, &QVSettings_ScreenshotsViewController::downscaleAction);
    form->addRow(QStringLiteral("Annotate with:"), m_annotateSwitch);
    form->addRow(QStringLiteral("Format:"), m_formatSwitch);
    form->addRow(QString(), m_downscaleBtn);
    return box;
}

QWidget *QVSettings_ScreenshotsViewController::buildWatch()
{
    auto *box = new QGroupBox(QStringLiteral("Desktop screenshots"));
    box->setObjectName(QStringLiteral("additionalOptions"));
    m_uploadScreenshots = new QCheckBox(QStringLiteral("Upload new screenshots that the desktop saves in a folder"));
    m_uploadScreenshots->setObjectName(QStringLiteral("uploadScreenshots"));
    // The watch switch and the remove checkbox share save, which stores both and refreshes the
    // watch.
    connect(m_uploadScreenshots, &QCheckBox::clicked, this, &QVSettings_ScreenshotsViewController::save);
    m_removeScreenshot = new QCheckBox(QStringLiteral("Remove the screenshot after its upload"));
    m_removeScreenshot->setObjectName(QStringLiteral("removeScreenshot"));
    connect(m_removeScreenshot, &QCheckBox::clicked, this, &QVSettings_ScreenshotsViewController::save);
    m_pathMissing = new QLabel;
    m_pathMissing->setObjectName(QStringLiteral("pathMissing"));
    m_pathMissing->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_pathMissing->setToolTip(Screenshots::pathMissing);
    // Shows the "no folder" text until showFolder puts a real path on the button.
    m_screenshotDirectory = new QPushButton(Screenshots::noFolder);
    m_screenshotDirectory->setObjectName(QStringLiteral("screenshotDirectory"));
    m_screenshotDirectory->setFlat(true);
    m_screenshotDirectory->setStyleSheet(QStringLiteral("QPushButton { text-align: left; }"));
    m_screenshotDirectoryLabel = new QLabel;
    m_screenshotDirectoryLabel->setObjectName(QStringLiteral("screenshotDirectoryLabel"));
    // Stays hidden until showWatchedFolder finds the watch on and a folder path set.
    m_screenshotDirectoryLabel->hide();
    m_browseButton = new QPushButton(QStringLiteral("Choose\u2026"));
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    connect(m_browseButton, &QPushButton::clicked, this, &QVSettings_ScreenshotsViewController::screenshotsFolder);
    // The flat folder button is never disabled, unlike the browse button, which is why
    // screenshotsFolder checks the watch switch itself.
    connect(m_screenshotDirectory, &QPushButton::clicked, this,
            &QVSettings_ScreenshotsViewController::screenshotsFolder);
    auto *folder = new QHBoxLayout;
    folder->addWidget(m_pathMissing);
    folder->addWidget(m_screenshotDirectory, 1);
    folder->addWidget(m_browseButton);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_uploadScreenshots);
    layout->addLayout(folder);
    layout->addWidget(m_screenshotDirectoryLabel);
    layout->addWidget(m_removeScreenshot);
    return box;
}

void QVSettings_ScreenshotsViewController::fillAnnotateSwitch(qint64 annotateApp, const QString &desktopEntry)
{
    // Rebuilds the list from nothing, so a stale "not installed" item from an earlier fill does
    // not remain.
    m_annotateSwitch->clear();
    m_annotateSwitch->addItem(Screenshots::builtInEditor + QStringLiteral(" (built-in editor)"), qlonglong(0));
    m_annotateSwitch->addItem(QStringLiteral("Default image application"), qlonglong(imageApplication));
    // Every application found for PNG images stores the image-application value plus its desktop
    // entry, so two applications differ only in the entry role.
    for (const DesktopApplications::Application &application :
         DesktopApplications::forMimeType(QStringLiteral("image/png"))) {
        m_annotateSwitch->addItem(application.name, qlonglong(imageApplication));
        m_annotateSwitch->setItemData(m_annotateSwitch->count() - 1, application.id, entryRole);
    }
    int selected = 0;
    // For the image-application value, an empty entry means the default item at index 1; otherwise
    // findData looks for the entry and gives -1 when no listed application has it.
    if (annotateApp == imageApplication)
        selected = desktopEntry.isEmpty() ? 1 : m_annotateSwitch->findData(desktopEntry, entryRole);
    else if (annotateApp > imageApplication && AnnotationApplication::forSetting(annotateApp))
        selected = -1;
    if (selected < 0) {
        // A choice this machine cannot offer, such as a Mac's, still shows what is stored.
        const QString name = desktopEntry.isEmpty() ? AnnotationApplication::forSetting(annotateApp)->name
                                                    : desktopEntry + QStringLiteral(" (not installed)");
        m_annotateSwitch->addItem(name, qlonglong(annotateApp));
        // The appended item keeps the stored value and entry, so choosing it again stores exactly
        // what was there.
        m_annotateSwitch->setItemData(m_annotateSwitch->count() - 1, desktopEntry, entryRole);
        selected = m_annotateSwitch->count() - 1;
    }
    m_annotateSwitch->setCurrentIndex(selected);
}

void QVSettings_ScreenshotsViewController::awakeFromNib()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    fillAnnotateSwitch(settings.value(CaptureSettings::annotateApp),
                       settings.value(CaptureSettings::annotateDesktopEntry));
    // The stored format number is used directly as the item index (0 PNG, 1 JPG).
    m_formatSwitch->setCurrentIndex(int(settings.value(CaptureSettings::screenshotFormat)));
    m_downscaleBtn->setChecked(settings.value(CaptureSettings::screenshotDownscale));
    m_removeScreenshot->setChecked(settings.value(UploadSettings::legacyScreenshotRemove));
    const bool enabled = settings.value(CaptureSettings::legacyScreenshotEnabled);
    m_uploadScreenshots->setChecked(enabled);
    // The browse button and the remove checkbox work only while the watch is on; save keeps the
    // same rule later.
    m_browseButton->setEnabled(enabled);
    m_removeScreenshot->setEnabled(enabled);
    restoreFolder();
}

// A folder that is gone is forgotten, and the warning says a folder is needed.
void QVSettings_ScreenshotsViewController::restoreFolder()
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The folder is stored as UTF-8 bytes, and folderChosen writes it the same way.
    const QString folder = QString::fromUtf8(settings.value(CaptureSettings::legacyScreenshotDirectory));
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        showFolder(folder);
        return;
    }
    // A stored folder that no longer exists is removed from the settings, so it is not offered
    // again. Without a stored folder, or after removing one, the warning icon stays visible.
    if (!folder.isEmpty()) {
        settings.defaults().remove(CaptureSettings::legacyScreenshotDirectory.key);
        synchronize();
    }
    m_pathMissing->show();
}

void QVSettings_ScreenshotsViewController::save()
{
    SecureDefaults &settings = SecureDefaults::shared();
    const bool enabled = m_uploadScreenshots->isChecked();
    // The remove choice is stored only while the watch is on; turning the watch off leaves the
    // last stored choice as it was.
    if (enabled)
        settings.setValue(UploadSettings::legacyScreenshotRemove, m_removeScreenshot->isChecked());
    m_browseButton->setEnabled(enabled);
    m_removeScreenshot->setEnabled(enabled);
    // Runs before the store because it reads only the checkbox, not the settings.
    showWatchedFolder();
    settings.setValue(CaptureSettings::legacyScreenshotEnabled, enabled);
    synchronize();
    CoreEvents::updateMenuBarIcon();
    // Runs after the new state is stored and synchronized, so the watch starts or stops following
    // the switch.
    m_followers.reloadObserverStatus();
}

void QVSettings_ScreenshotsViewController::screenshotsFolder()
{
    // Needed because the flat folder button also calls this and is never disabled.
    if (!m_uploadScreenshots->isChecked())
        return;
    // The dialog starts in the desktop folder when it exists, else in the home folder.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    auto *dialog = new QFileDialog(this, QStringLiteral("Choose the screenshot folder"),
                                   QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
    dialog->setObjectName(QStringLiteral("screenshotsFolderPanel"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Hidden folders can be chosen too; "." and ".." are left out of the list.
    dialog->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // open() does not block: the dialog is modal only to this window, deletes itself when closed,
    // and reports a choice through fileSelected. Cancelling emits nothing, so nothing is stored.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &QVSettings_ScreenshotsViewController::folderChosen);
    dialog->open();
}

void QVSettings_ScreenshotsViewController::folderChosen(const QString &path)
{
    FW_LOG_INFO(Screenshots::chosenFolderLog.arg(path));
    // A folder that is missing or unreadable is reported in an alert and the stored folder stays
    // unchanged.
    const QString problem = folderProblem(path);
    if (!problem.isEmpty()) {
        Alert::show({Screenshots::unableToAccess, problem});
        return;
    }
    // A relative path is made absolute before it is stored, so the watch does not depend on the
    // working directory.
    const QString folder = QFileInfo(path).absoluteFilePath();
    SecureDefaults::shared().setValue(CaptureSettings::legacyScreenshotDirectory, folder.toUtf8());
    synchronize();
    showFolder(folder);
    // The watch follows the new folder at once.
    m_followers.reloadObserverStatus();
}

void QVSettings_ScreenshotsViewController::showFolder(const QString &path)
{
    // The path appears on the folder button, in the label text and as the browse button's tooltip;
    // the warning icon goes away.
    m_screenshotDirectory->setText(path);
    m_screenshotDirectoryLabel->setText(Screenshots::watchedFolder.arg(path));
    m_browseButton->setToolTip(path);
    m_pathMissing->hide();
    showWatchedFolder();
}

// Says that the folder's screenshots are uploaded only while they are.
void QVSettings_ScreenshotsViewController::showWatchedFolder()
{
    // The label's text is empty until showFolder runs, so without a known folder it stays hidden
    // even with the watch on.
    m_screenshotDirectoryLabel->setVisible(m_uploadScreenshots->isChecked()
                                           && !m_screenshotDirectoryLabel->text().isEmpty());
}

void QVSettings_ScreenshotsViewController::downscaleAction()
{
    SecureDefaults::shared().setValue(CaptureSettings::screenshotDownscale, m_downscaleBtn->isChecked());
    synchronize();
}

void QVSettings_ScreenshotsViewController::annotateSwitchAction(int index)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The item's value is stored as the annotation application number: 0 for the built-in editor,
    // 1 for an image application.
    settings.setValue(CaptureSettings::annotateApp, m_annotateSwitch->itemData(index).toLongLong());
    const QString entry = m_annotateSwitch->itemData(index, entryRole).toString();
    // The built-in editor and the default image application carry no entry, so the stored entry is
    // removed instead of kept from an earlier choice.
    if (entry.isEmpty())
        settings.defaults().remove(CaptureSettings::annotateDesktopEntry.key);
    else
        settings.setValue(CaptureSettings::annotateDesktopEntry, entry);
    synchronize();
}

void QVSettings_ScreenshotsViewController::formatSwitchAction(int index)
{
    // The index itself is stored as the format, which ties the format values to the order of the
    // items.
    SecureDefaults::shared().setValue(CaptureSettings::screenshotFormat, index);
    synchronize();
}
