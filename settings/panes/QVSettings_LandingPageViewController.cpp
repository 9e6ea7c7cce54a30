/*
 * Runs the landing page pane: a switch for landing pages, a choice between the default and a
 * custom design, and buttons to preview or edit the design. The switch and the choice are written
 * straight to the secure defaults; restoreControls reads them back each time the pane is shown.
 * Editing and previewing happen in separate web windows: the client's edited, saved and closed
 * signals are handled only for the edit panel's name. Each edit restarts a single-shot timer, so a
 * preview filled in with sample values goes to the panel only after previewDelayMs without typing.
 * Saving stores the custom design and asks the sync driver, when there is one, to sync it.
 */
#include "settings/panes/QVSettings_LandingPageViewController.h"

#include "connectors/landingpage/QVLandingPageService.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "core/sync/QVSyncDriver.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/desktop/FileViewer.h"
#include "platform/plist/UserDefaults.h"
#include "platform/process/WebWindowsProtocol.h"
#include "settings/SettingsStrings.h"
#include "upload/landing/LandingPageTemplates.h"
#include "upload/UploadSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

namespace LandingPage = SettingsStrings::LandingPage;
namespace Protocol = WebWindowsProtocol;

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void loadLandingPageResources()
{
    // The library is static: without this call the linker may leave the resources out.
    static std::once_flag once;
    // call_once makes sure the resources are registered once, however many times a sample image is
    // copied.
    std::call_once(once, [] { Q_INIT_RESOURCE(QVSettings_LandingPageResources); });
}

// The names the web windows go by: every open, close and preview, and every signal handled below,
// is matched against them.
const QString QVSettings_LandingPageViewController::editPanel = QStringLiteral("landingPageEditor");
const QString QVSettings_LandingPageViewController::previewPopover = QStringLiteral("landingPagePreview");

namespace {

// Tags of the design choice.
constexpr int defaultDesign = 1;
// These ids go to the radio buttons in the design group, and checkedId is compared with them.
constexpr int customDesign = 0;

QPushButton *button(const char *name, const QString &title)
{
    auto *created = new QPushButton(title);
    created->setObjectName(QString::fromLatin1(name));
    return created;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty string, which then yields an empty preview.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

QVSettings_LandingPageViewController::QVSettings_LandingPageViewController(QVAppDelegate &delegate, QWidget *parent)
    : QWidget(parent),
      m_delegate(delegate)
{
    setObjectName(QStringLiteral("QVSettings_LandingPageViewController"));
    m_landingPageSwitch = new QCheckBox(QStringLiteral("Create a landing page for each upload"));
    m_landingPageSwitch->setObjectName(QStringLiteral("landingPageSwitch"));
    m_landingPageSwitch->setAccessibleName(SettingsStrings::Accessible::landingPageSwitch);
    // The switch passes true so that save also enables the controls, animates the options and
    // stores the switch.
    connect(m_landingPageSwitch, &QCheckBox::clicked, this, [this] { save(true); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(12);
    layout->addWidget(m_landingPageSwitch);
    layout->addWidget(buildOptions());
    layout->addStretch();
    layout->addWidget(buildLinks());
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));

    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(previewDelayMs);
    // Fires once after the last edit; m_pendingPreview holds the HTML of that edit, prepared in
    // textDidChange.
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { updatePreview(m_pendingPreview); });
    connect(&m_webWindows, &WebWindowsClient::edited, this, [this](const QString &window, const QString &text) {
        if (window == editPanel)
            textDidChange(text);
    });
    connect(&m_webWindows, &WebWindowsClient::saved, this, [this](const QString &window, const QString &text) {
        if (window == editPanel)
            saveLandingPage(text);
    });
    connect(&m_webWindows, &WebWindowsClient::closed, this, [this](const QString &window) {
        if (window == editPanel)
            editPanelClosed();
    });
    connect(&m_webWindows, &WebWindowsClient::failed, this,
            [](const QString &message) { Alert::show({LandingPage::editorFailed, message}); });

    // The tokens are kept in m_observers for as long as the pane lives.
    m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
        SettingsStrings::Notification::closeLandingPagePreviewPopover,
        [this](const Notification &) { closeLandingPagePreviewPopover(); }));
    m_observers.push_back(CoreEvents::onShowLandingPageEditor([this] { openEditPanel(); }));
    // Run once here, so the controls match the settings even before the pane is first shown.
    restoreControls();
}

QVSettings_LandingPageViewController::~QVSettings_LandingPageViewController() = default;

QWidget *QVSettings_LandingPageViewController::buildOptions()
{
    m_options = new QWidget;
    m_options->setObjectName(QStringLiteral("landingPageAdditionalOptions"));
    m_options->setAutoFillBackground(true);
    QPalette grey = m_options->palette();
    // The options' background is the window colour darkened by 6 per cent.
    grey.setColor(QPalette::Window, grey.color(QPalette::Window).darker(106));
    m_options->setPalette(grey);
    m_optionsOpacity = new QGraphicsOpacityEffect(m_options);
    m_options->setGraphicsEffect(m_optionsOpacity);
    // The animation changes the opacity effect's "opacity", so the options fade instead of
    // appearing or vanishing at once.
    m_optionsAnimation = new QPropertyAnimation(m_optionsOpacity, "opacity", this);
    m_optionsAnimation->setDuration(250);

    auto *defaultButton = new QRadioButton(QStringLiteral("Default design"));
    defaultButton->setObjectName(QStringLiteral("defaultDesign"));
    auto *customButton = new QRadioButton(QStringLiteral("Custom design"));
    customButton->setObjectName(QStringLiteral("customDesign"));
    m_landingPageDesign = new QButtonGroup(this);
    m_landingPageDesign->addButton(defaultButton, defaultDesign);
    m_landingPageDesign->addButton(customButton, customDesign);
    for (QAbstractButton *cell : m_landingPageDesign->buttons())
        cell->setAccessibleDescription(SettingsStrings::Accessible::landingPageDesign);
    // false: a change of design writes the design setting only, not the switch.
    connect(m_landingPageDesign, &QButtonGroup::idClicked, this, [this] { save(false); });

    m_previewBtn = button("previewBtn", QStringLiteral("Preview"));
    connect(m_previewBtn, &QPushButton::clicked, this, &QVSettings_LandingPageViewController::showPreviewPopover);
    m_editBtn = button("editBtn", QStringLiteral("Edit…"));
    connect(m_editBtn, &QPushButton::clicked, this, &QVSettings_LandingPageViewController::openEditPanel);

    auto *layout = new QVBoxLayout(m_options);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(defaultButton);
    layout->addWidget(customButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_previewBtn);
    buttons->addWidget(m_editBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    return m_options;
}

QWidget *QVSettings_LandingPageViewController::buildLinks()
{
    auto *links = new QWidget;
    auto *layout = new QHBoxLayout(links);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton *documents = button("editHTMLfile", QStringLiteral("Open in Documents"));
    documents->setToolTip(LandingPage::documentsCopy);
    connect(documents, &QPushButton::clicked, this, &QVSettings_LandingPageViewController::editHTMLfile);
    const auto openPage = [](const QString &address) {
        // Each button gets its own handler that keeps a copy of its address.
        return [address] { QDesktopServices::openUrl(QUrl(address)); };
    };
    QPushButton *themes = button("themesWebsite", QStringLiteral("Themes"));
    connect(themes, &QPushButton::clicked, this, openPage(CoreStrings::productWebSite + LandingPage::themesPage));
    QPushButton *generator = button("landingPageGenerator", QStringLiteral("Generator"));
    connect(generator, &QPushButton::clicked, this,
            openPage(CoreStrings::productWebSite + LandingPage::generatorPage));
    QPushButton *help = button("helpAction", QStringLiteral("Help"));
    connect(help, &QPushButton::clicked, this, openPage(CoreStrings::supportSite + LandingPage::helpPage));
    for (QPushButton *link : {documents, themes, generator, help})
        layout->addWidget(link);
    layout->addStretch();
    return links;
}

void QVSettings_LandingPageViewController::showEvent(QShowEvent *event)
{
    // Runs on each show, so the controls follow the stored settings even if they changed while the
    // pane was hidden.
    restoreControls();
    QWidget::showEvent(event);
}

void QVSettings_LandingPageViewController::restoreControls()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    const bool on = settings.value(UploadSettings::landingPage);
    // Stored the other way round from its name: YES is the custom design.
    const bool custom = settings.value(UploadSettings::landingPageDefaultDesign);
    m_landingPageSwitch->setChecked(on);
    m_previewBtn->setEnabled(on);
    for (QAbstractButton *cell : m_landingPageDesign->buttons())
        cell->setEnabled(on);
    // true selects the custom button (id 0), false the default (id 1).
    m_landingPageDesign->button(custom ? customDesign : defaultDesign)->setChecked(true);
    m_editBtn->setEnabled(on && custom);
    // Not animated: a pane just shown takes its final opacity at once.
    showOptions(on, false);
}

void QVSettings_LandingPageViewController::showOptions(bool shown, bool animated)
{
    // A fade still running is stopped, so a new one starts from wherever its opacity has got to.
    m_optionsAnimation->stop();
    if (!animated) {
        m_optionsOpacity->setOpacity(shown ? 1.0 : 0.0);
        return;
    }
    // Starting from the current opacity, so turning the switch back mid-fade reverses without a
    // jump.
    m_optionsAnimation->setStartValue(m_optionsOpacity->opacity());
    m_optionsAnimation->setEndValue(shown ? 1.0 : 0.0);
    m_optionsAnimation->start();
}

void QVSettings_LandingPageViewController::save(bool fromSwitch)
{
    // Run for the switch as well, so a click on the switch also writes the design and closes the
    // preview.
    saveMultiSelect();
    if (!fromSwitch)
        return;
    // Turning them on enables the edit button whatever the design; showing the pane again sets it right.
    const bool on = m_landingPageSwitch->isChecked();
    for (QAbstractButton *cell : m_landingPageDesign->buttons())
        cell->setEnabled(on);
    m_previewBtn->setEnabled(on);
    m_editBtn->setEnabled(on);
    showOptions(on, true);
    SecureDefaults::shared().setValue(UploadSettings::landingPage, on);
}

void QVSettings_LandingPageViewController::saveMultiSelect()
{
    // Anything other than the default id counts as custom, including -1 when no button is checked.
    const bool custom = m_landingPageDesign->checkedId() != defaultDesign;
    m_editBtn->setEnabled(custom);
    SecureDefaults::shared().setValue(UploadSettings::landingPageDefaultDesign, custom);
    UserDefaults::standard().synchronize();
    // The preview shows the design that was chosen before, so it is closed.
    closeLandingPagePreviewPopover();
}

void QVSettings_LandingPageViewController::openEditPanel()
{
    const QString text = QVLandingPageService::customLandingPage();
    QWidget *settingsWindow = window();
    // The current design is sent both as the text to edit and as the HTML shown beside it.
    m_webWindows.open(editPanel, {{Protocol::title, LandingPage::editorTitle},
                                  {Protocol::text, text},
                                  {Protocol::language, QStringLiteral("html")},
                                  {Protocol::html, text},
                                  {Protocol::baseUrl, previewBaseUrl()},
                                  {Protocol::saveTitle, LandingPage::saveAndClose},
                                  {Protocol::cancelTitle, LandingPage::cancel},
                                  {Protocol::transientFor,
                                   settingsWindow->isVisible() ? double(settingsWindow->winId()) : 0.0}});
}

// The design as the next upload would use it, filled in like the editor's preview.
void QVSettings_LandingPageViewController::showPreviewPopover()
{
    m_webWindows.open(previewPopover,
                      {{Protocol::title, LandingPage::previewTitle},
                       {Protocol::html, preparePreviewHTML(designTemplate())},
                       {Protocol::baseUrl, previewBaseUrl()}});
}

QString QVSettings_LandingPageViewController::designTemplate() const
{
    // The default design is read from its template file; the custom one comes from the service.
    if (m_landingPageDesign->checkedId() == customDesign)
        return QVLandingPageService::customLandingPage();
    return readFile(LandingPageTemplates::defaultPath());
}

void QVSettings_LandingPageViewController::closeLandingPagePreviewPopover()
{
    m_webWindows.close(previewPopover);
}

void QVSettings_LandingPageViewController::saveLandingPage(const QString &text)
{
    // A preview still waiting on the timer is dropped once the text is saved.
    m_previewTimer.stop();
    QVLandingPageService::saveCustomLandingPage(text);
    // Without a sync driver the design is only saved locally.
    if (QVSyncDriver *sync = m_delegate.syncDriver())
        sync->client().doSyncLandingPage();
}

// Cancel: the edits are dropped with the window.
void QVSettings_LandingPageViewController::editPanelClosed()
{
    m_previewTimer.stop();
}

void QVSettings_LandingPageViewController::textDidChange(const QString &text)
{
    m_pendingPreview = preparePreviewHTML(text);
    // Restarting the timer pushes the preview back on each keystroke; only the last text is shown.
    m_previewTimer.start();
}

void QVSettings_LandingPageViewController::updatePreview(const QString &html)
{
    m_webWindows.showPreview(editPanel, html);
}

QString QVSettings_LandingPageViewController::preparePreviewHTML(const QString &templateText)
{
    const QDateTime now = Clock::now();
    QString html = templateText;
    html.replace(QStringLiteral("__FILESIZE__"), LandingPage::sampleFileSize);
    html.replace(QStringLiteral("__FILENAME__"), LandingPage::sampleFileName);
    html.replace(QStringLiteral("__PREVIEW__"), LandingPage::samplePreview.arg(sampleImagePath()));
    html.replace(QStringLiteral("__FILETYPE__"), LandingPage::sampleFileType);
    html.replace(QStringLiteral("__SHAREDATE__"), QLocale().toString(now, QLocale::LongFormat));
    // Seconds since the epoch with six decimals: 1500 ms gives "1.500000".
    html.replace(QStringLiteral("__UNIXSHAREDATE__"), QString::asprintf("%f", now.toMSecsSinceEpoch() / 1000.0));
    return html;
}

// A page without a base URL cannot show the sample image, which is a local file: the preview's pages resolve
// against the folder that holds it. That folder is the preview's alone, since a page's scripts may read what lies
// there, and uploads wait in the rest of the private temporary folder.
QString QVSettings_LandingPageViewController::previewFolder()
{
    // Created on each call; mkpath does nothing when the folder already exists.
    const QString folder = FileLocations::temporaryDirectory() + QStringLiteral("landing-page-preview/");
    QDir().mkpath(folder);
    return folder;
}

QString QVSettings_LandingPageViewController::previewBaseUrl()
{
    // A file URL to the preview folder, where relative references in a page are then resolved.
    return QUrl::fromLocalFile(previewFolder()).toString();
}

// The web view shows files, not resources: the sample image is copied out once per run.
QString QVSettings_LandingPageViewController::sampleImagePath()
{
    const QString path = previewFolder() + QStringLiteral("landingPageDesign.png");
    // Copied only when missing; QFile::copy would not overwrite an existing file anyway.
    if (!QFileInfo::exists(path)) {
        loadLandingPageResources();
        QFile::copy(LandingPage::sampleImage, path);
    }
    return path;
}

void QVSettings_LandingPageViewController::editHTMLfile()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QDir(documents).filePath(LandingPage::documentsCopy);
    // An existing copy is kept, so the user's edits in Documents survive.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(documents);
        // A copy of a resource is read-only; the user is meant to edit this one.
        if (QFile::copy(QVLandingPageService::blankTemplatePath(), path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Opened in the file viewer even if the copy failed.
    FileViewer::reveal(path);
}

WebWindowsClient &QVSettings_LandingPageViewController::webWindows()
{
    // Gives callers the client that owns the edit panel and the preview windows.
    return m_webWindows;
}
