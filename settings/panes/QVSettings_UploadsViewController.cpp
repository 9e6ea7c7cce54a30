/*
 * Builds the uploads pane, with groups for file-name handling, link shortening, copying switches
 * and the drop zone, plus two window-modal dialogs for the random-name length and a custom
 * shortener. The constructor makes both dialogs and the four groups, then awakeFromNib loads every
 * control from the shared secure defaults. Each control is wired to its own save method, which
 * writes one setting (three for the shortener choice) and flushes the standard defaults right
 * away. Controls fire only on user action, or have their signals blocked while loading, so loading
 * never writes back. showEvent re-reads the shortener choice because the general pane can change
 * it.
 */
#include "settings/panes/QVSettings_UploadsViewController.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"
#include "settings/SettingsStrings.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace Uploads = SettingsStrings::Uploads;
namespace Accessible = SettingsStrings::Accessible;

namespace {

// The slider bounds and the check in saveRandomPartSlider both come from this range of the
// setting.
const SettingRange lengths = UploadSettings::randomizeFilenamesLength.range;

// Google's shortener closed in 2019: the product's takes its place, also for a stored choice of it.
enum ShortenerItem { noShortener = 0, productShortener = 1, customShortener = 2 };

// In each list the item index is the stored value, so the order must match the setting. For
// example, "Add timestamp suffix" stores 3, and enableRandomOptions treats only 1 and 2 as random.
const QStringList randomizeItems = {QStringLiteral("Keep original filename"), QStringLiteral("Add random suffix"),
                                    QStringLiteral("Completely randomize"), QStringLiteral("Add timestamp suffix"),
                                    QStringLiteral("Use timestamp")};
const QStringList shortenerItems = {QStringLiteral("Do not shorten URL"), QStringLiteral("Use ferwy.net shortener"),
                                    QStringLiteral("Use custom shortener")};
// Nine positions, stored as indexes 0 to 8, which is exactly the range awakeFromNib accepts.
const QStringList zonePositionItems = {QStringLiteral("left-top"),    QStringLiteral("left-center"),
                                       QStringLiteral("left-bottom"), QStringLiteral("right-top"),
                                       QStringLiteral("right-center"), QStringLiteral("right-bottom"),
                                       QStringLiteral("top-left"),    QStringLiteral("top-center"),
                                       QStringLiteral("top-right")};
const QStringList zoneSizeItems = {QStringLiteral("small"), QStringLiteral("large")};

// The caller takes ownership, and the accessible name defaults to empty.
QComboBox *popUp(const char *name, const QStringList &items, const QString &accessibleName = {})
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setAccessibleName(accessibleName);
    return box;
}

// A flat, underlined button that looks like a link. The page is captured by value, so the lambda
// still holds it after this returns. The connection has no context object, so it lasts as long as
// the button.
QPushButton *helpButton(const char *name, const QString &title, const QString &page)
{
    auto *button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { text-decoration: underline; font-size: 10pt; border: none; }"));
    QObject::connect(button, &QPushButton::clicked,
                     [page] { QDesktopServices::openUrl(QUrl(CoreStrings::supportSite + page)); });
    return button;
}

// Inclusive at both ends.
bool inRange(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

// Every save method calls this right after its write, so each change is flushed at once.
void synchronize()
{
    UserDefaults::standard().synchronize();
}

}

QVSettings_UploadsViewController::QVSettings_UploadsViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QVSettings_UploadsViewController"));
    // The two dialogs are parented to the pane but kept out of its layout. They must exist before
    // awakeFromNib, which fills their fields.
    m_randomizePanel = buildRandomizePanel();
    m_shortenerPanel = buildShortenerPanel();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->setSpacing(12);
    layout->addWidget(buildFileNames());
    layout->addWidget(buildShortener());
    layout->addWidget(buildSwitches());
    layout->addWidget(buildZone());
    auto *userGuide = helpButton("userGuide", QStringLiteral("User guide: uploads"), Uploads::userGuidePage);
    layout->addWidget(userGuide, 0, Qt::AlignRight);
    // The width is at least 560, and the height follows the hint of the full layout.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
    // Runs last, once every control and both dialogs exist.
    awakeFromNib();
}

QWidget *QVSettings_UploadsViewController::buildFileNames()
{
    auto *box = new QGroupBox(QStringLiteral("Files"));
    auto *form = new QFormLayout(box);
    m_markdownSwitch = addSwitch("markdownSwitch", QStringLiteral("Convert Markdown files to HTML"),
                                 Accessible::markdownSwitch, &QVSettings_UploadsViewController::saveMarkdown);
    m_randomizeSelect = popUp("randomizeSelect", randomizeItems, Accessible::randomizeSelect);
    // activated fires only for user choices, so the setCurrentIndex in awakeFromNib does not save.
    connect(m_randomizeSelect, &QComboBox::activated, this, &QVSettings_UploadsViewController::saveRandomizeSelect);
    // Enabled only for the random modes; enableRandomOptions sets this.
    m_configureRandomButton = new QPushButton(QStringLiteral("Options\u2026"));
    m_configureRandomButton->setObjectName(QStringLiteral("configureRandomButton"));
    connect(m_configureRandomButton, &QPushButton::clicked, this, &QVSettings_UploadsViewController::openRandomPanel);
    auto *names = new QHBoxLayout;
    names->addWidget(m_randomizeSelect, 1);
    names->addWidget(m_configureRandomButton);
    form->addRow(QStringLiteral("Markdown:"), m_markdownSwitch);
    form->addRow(QStringLiteral("File names:"), names);
    return box;
}

QWidget *QVSettings_UploadsViewController::buildShortener()
{
    auto *box = new QGroupBox(QStringLiteral("Links"));
    box->setObjectName(QStringLiteral("urlShortener"));
    box->setAccessibleName(Accessible::urlShortener);
    auto *form = new QFormLayout(box);
    m_shortenerSelect = popUp("shortenerSelect", shortenerItems);
    // The chosen index becomes three stored flags in saveUrlShortenerMatrix.
    connect(m_shortenerSelect, &QComboBox::activated, this, &QVSettings_UploadsViewController::saveUrlShortenerMatrix);
    m_configureButton = new QPushButton(QStringLiteral("Configure\u2026"));
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    // Enabled only for the custom choice, together with the dialog's fields.
    connect(m_configureButton, &QPushButton::clicked, this, &QVSettings_UploadsViewController::openShortenerPanel);
    auto *shortener = new QHBoxLayout;
    shortener->addWidget(m_shortenerSelect, 1);
    shortener->addWidget(m_configureButton);
    form->addRow(QStringLiteral("Shortener:"), shortener);
    return box;
}

QWidget *QVSettings_UploadsViewController::buildSwitches()
{
    auto *box = new QGroupBox(QStringLiteral("Copying"));
    auto *form = new QFormLayout(box);
    m_cpyBeforeCompleteSwitch =
        addSwitch("cpyBeforeCompleteSwitch", QStringLiteral("Copy the link before the upload completes"),
                  Accessible::copyBeforeComplete, &QVSettings_UploadsViewController::copyBeforeCompleteAction);
    m_hashSwitch = addSwitch("hashSwitch", QStringLiteral("Append the file's hash to the link"), {},
                             &QVSettings_UploadsViewController::hashAction);
    m_askForConnectionSwitch =
        addSwitch("askForConnectionSwitch", QStringLiteral("Ask for the connection before every upload"),
                  Accessible::askForConnection, &QVSettings_UploadsViewController::askForConnectionAction);
    auto *hash = new QHBoxLayout;
    hash->addWidget(m_hashSwitch);
    hash->addWidget(helpButton("hashHelpButton", QStringLiteral("Learn more."), Uploads::hashHelpPage));
    hash->addStretch(1);
    form->addRow(m_cpyBeforeCompleteSwitch);
    form->addRow(hash);
    form->addRow(m_askForConnectionSwitch);
    return box;
}

QWidget *QVSettings_UploadsViewController::buildZone()
{
    auto *box = new QGroupBox(QStringLiteral("Ferrywing Zone"));
    auto *form = new QFormLayout(box);
    m_zoneSwitch = addSwitch("zoneSwitch", QStringLiteral("Show the drop zone while dragging files"),
                             Accessible::zoneSwitch, &QVSettings_UploadsViewController::zoneAction);
    m_zoneSizeSelect = popUp("zoneSizeSelect", zoneSizeItems, Accessible::zoneSize);
    connect(m_zoneSizeSelect, &QComboBox::activated, this, &QVSettings_UploadsViewController::saveZoneSize);
    m_zonePositionSelect = popUp("zonePositionSelect", zonePositionItems, Accessible::zonePosition);
    connect(m_zonePositionSelect, &QComboBox::activated, this, &QVSettings_UploadsViewController::saveZonePosition);
    QPushButton *help = helpButton("zoneHelpButton", QStringLiteral("Need help?"), Uploads::zoneHelpPage);
    auto *zone = new QHBoxLayout;
    zone->addWidget(m_zoneSwitch);
    zone->addWidget(help);
    zone->addStretch(1);
    form->addRow(zone);
    form->addRow(QStringLiteral("Size:"), m_zoneSizeSelect);
    form->addRow(QStringLiteral("Position:"), m_zonePositionSelect);
    return box;
}

QDialog *QVSettings_UploadsViewController::buildRandomizePanel()
{
    auto *panel = new QDialog(this);
    panel->setObjectName(QStringLiteral("randomizePanel"));
    panel->setWindowTitle(QStringLiteral("Random file names"));
    // Window-modal, so it blocks input to the settings window while open but not to other windows.
    panel->setWindowModality(Qt::WindowModal);
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("additionalRandomOptions"));
    m_randomizeFilenamesLength = new QSlider(Qt::Horizontal);
    m_randomizeFilenamesLength->setObjectName(QStringLiteral("randomizeFilenamesLength"));
    m_randomizeFilenamesLength->setRange(int(lengths.minimum), int(lengths.maximum));
    // valueChanged fires on every step of a drag, so each step writes and flushes. awakeFromNib
    // blocks it while loading.
    connect(m_randomizeFilenamesLength, &QSlider::valueChanged, this,
            &QVSettings_UploadsViewController::saveRandomPartSlider);
    m_randomPartLength = new QLabel;
    m_randomPartLength->setObjectName(QStringLiteral("randomPartLength"));
    auto *row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Length of the random part:")));
    row->addWidget(m_randomizeFilenamesLength, 1);
    row->addWidget(m_randomPartLength);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeRandomPanel"));
    // The Close button emits rejected, and routing it to accept closes the dialog; no result is
    // read.
    connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::accept);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(options);
    layout->addWidget(buttons);
    panel->setMinimumWidth(420);
    return panel;
}

QDialog *QVSettings_UploadsViewController::buildShortenerPanel()
{
    auto *panel = new QDialog(this);
    panel->setObjectName(QStringLiteral("shortenerPanel"));
    panel->setWindowTitle(QStringLiteral("Custom shortener"));
    panel->setWindowModality(Qt::WindowModal);
    m_shortenerEndpoint = new QLineEdit;
    m_shortenerEndpoint->setObjectName(QStringLiteral("shortenerEndpoint"));
    m_shortenerEndpoint->setToolTip(Uploads::endpointToolTip);
    m_shortenerEndpoint->setPlaceholderText(QStringLiteral("https://example.com/api/shorten"));
    // textEdited fires only when the user types, so the setText in awakeFromNib does not save.
    // Each keystroke writes and flushes.
    connect(m_shortenerEndpoint, &QLineEdit::textEdited, this, &QVSettings_UploadsViewController::saveEndpoint);
    m_shortenerParameter = new QLineEdit;
    m_shortenerParameter->setObjectName(QStringLiteral("shortenerParameter"));
    m_shortenerParameter->setToolTip(Uploads::parameterToolTip);
    connect(m_shortenerParameter, &QLineEdit::textEdited, this, &QVSettings_UploadsViewController::saveParameter);
    // Index 0 stores POST and index 1 stores GET.
    m_shortenerMethod = popUp("shortenerMethod", {QStringLiteral("POST"), QStringLiteral("GET")});
    connect(m_shortenerMethod, &QComboBox::activated, this, &QVSettings_UploadsViewController::saveMethod);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeShortenerPanel"));
    connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::accept);
    auto *form = new QFormLayout(panel);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Endpoint:"), m_shortenerEndpoint);
    form->addRow(QStringLiteral("Parameter:"), m_shortenerParameter);
    form->addRow(QStringLiteral("Method:"), m_shortenerMethod);
    form->addRow(buttons);
    panel->setMinimumWidth(460);
    return panel;
}

QCheckBox *QVSettings_UploadsViewController::addSwitch(const char *name, const QString &title,
                                                       const QString &accessibleName,
                                                       void (QVSettings_UploadsViewController::*action)())
{
    auto *box = new QCheckBox(title);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessibleName);
    // clicked, unlike toggled, is not emitted by setChecked, so loading the switches in
    // awakeFromNib does not write them back.
    connect(box, &QCheckBox::clicked, this, action);
    return box;
}

void QVSettings_UploadsViewController::awakeFromNib()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    // The stored mode is used directly as the index; enableRandomOptions then reads whatever index
    // the combo ended up on.
    m_randomizeSelect->setCurrentIndex(int(settings.value(UploadSettings::randomizeFilenames)));
    enableRandomOptions(m_randomizeSelect->currentIndex());
    const qint64 position = settings.value(PaneSettings::zonePosition);
    // A stored position out of range is ignored, and the combo keeps its first item, left-top.
    if (inRange(position, 0, 8))
        m_zonePositionSelect->setCurrentIndex(int(position));
    m_zoneSizeSelect->setCurrentIndex(int(settings.value(PaneSettings::zoneSize)));

    m_hashSwitch->setChecked(settings.value(UploadSettings::appendFilehash));
    m_cpyBeforeCompleteSwitch->setChecked(settings.value(UploadSettings::copyBeforeComplete));
    m_askForConnectionSwitch->setChecked(settings.value(UploadSettings::alwaysAskForConnection));
    m_markdownSwitch->setChecked(settings.value(UploadSettings::markdown));
    m_zoneSwitch->setChecked(settings.value(PaneSettings::zone));
    m_shortenerMethod->setCurrentIndex(int(settings.value(UploadSettings::shortenerMethod)));
    // Sets the shortener choice and enables or disables its controls before the dialog's fields
    // are filled.
    showShortener();
    m_shortenerEndpoint->setText(settings.value(UploadSettings::shortenerEndpoint));
    m_shortenerParameter->setText(settings.value(UploadSettings::shortenerParameter));

    // Without the blocker, valueChanged would call saveRandomPartSlider and write the value back,
    // which is also why the label is set by hand below.
    const QSignalBlocker blocker(m_randomizeFilenamesLength);
    m_randomizeFilenamesLength->setValue(int(settings.value(UploadSettings::randomizeFilenamesLength)));
    m_randomPartLength->setText(Uploads::lengthFormat.arg(m_randomizeFilenamesLength->value()));
}

// The general pane switches shortening on and off too: the choice shown is the one stored when the pane shows.
void QVSettings_UploadsViewController::showEvent(QShowEvent *event)
{
    // Only the shortener is re-read here; every other control keeps what it showed.
    showShortener();
    QWidget::showEvent(event);
}

void QVSettings_UploadsViewController::showShortener()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    // Maps the stored flags to an item: shortening off gives 0, on with custom gives 2, and on
    // without custom gives 1 whatever the third flag holds.
    int shortener = noShortener;
    if (settings.value(UploadSettings::shortener))
        shortener = settings.value(UploadSettings::shortenerCustom) ? customShortener : productShortener;
    m_shortenerSelect->setCurrentIndex(shortener);
    enableCustomShortener(shortener == customShortener);
}

void QVSettings_UploadsViewController::enableRandomOptions(int mode)
{
    // Only modes 1 and 2 use a length, so modes 0, 3 and 4 disable both the slider and the options
    // button.
    const bool random = mode == 1 || mode == 2;
    m_randomizeFilenamesLength->setEnabled(random);
    m_configureRandomButton->setEnabled(random);
}

void QVSettings_UploadsViewController::enableCustomShortener(bool enabled)
{
    // The configure button is in the list too, so the dialog cannot be opened unless the custom
    // item is chosen.
    for (QWidget *control : {static_cast<QWidget *>(m_shortenerEndpoint), static_cast<QWidget *>(m_shortenerParameter),
                             static_cast<QWidget *>(m_configureButton), static_cast<QWidget *>(m_shortenerMethod)})
        control->setEnabled(enabled);
}

void QVSettings_UploadsViewController::saveMarkdown()
{
    SecureDefaults::shared().setValue(UploadSettings::markdown, m_markdownSwitch->isChecked());
    synchronize();
}

void QVSettings_UploadsViewController::copyBeforeCompleteAction()
{
    SecureDefaults::shared().setValue(UploadSettings::copyBeforeComplete, m_cpyBeforeCompleteSwitch->isChecked());
    synchronize();
}

void QVSettings_UploadsViewController::askForConnectionAction()
{
    SecureDefaults::shared().setValue(UploadSettings::alwaysAskForConnection, m_askForConnectionSwitch->isChecked());
    synchronize();
}

void QVSettings_UploadsViewController::hashAction()
{
    SecureDefaults::shared().setValue(UploadSettings::appendFilehash, m_hashSwitch->isChecked());
    synchronize();
}

void QVSettings_UploadsViewController::zoneAction()
{
    // X11 asks no permission of a program that reads the window under the pointer, so there is nothing to prompt.
    SecureDefaults::shared().setValue(PaneSettings::zone, m_zoneSwitch->isChecked());
    synchronize();
}

void QVSettings_UploadsViewController::saveZoneSize(int index)
{
    // Stores the combo index as it is: 0 for small, 1 for large.
    SecureDefaults::shared().setValue(PaneSettings::zoneSize, index);
    synchronize();
}

void QVSettings_UploadsViewController::saveZonePosition(int index)
{
    // Stores 0 to 8 in list order, which matches the range awakeFromNib accepts.
    SecureDefaults::shared().setValue(PaneSettings::zonePosition, index);
    synchronize();
}

void QVSettings_UploadsViewController::saveRandomizeSelect(int mode)
{
    SecureDefaults::shared().setValue(UploadSettings::randomizeFilenames, mode);
    // Enables or disables the length controls straight away to match the new mode.
    enableRandomOptions(mode);
    synchronize();
}

void QVSettings_UploadsViewController::saveRandomPartSlider(int value)
{
    // A value outside the setting's range is not stored, but the label still shows it, and the
    // flush runs anyway.
    if (inRange(value, lengths.minimum, lengths.maximum))
        SecureDefaults::shared().setValue(UploadSettings::randomizeFilenamesLength, value);
    m_randomPartLength->setText(Uploads::lengthFormat.arg(value));
    synchronize();
}

void QVSettings_UploadsViewController::saveUrlShortenerMatrix(int index)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // For example, index 2 stores shortening on, custom on and the third flag off, while index 0
    // stores all three off.
    enableCustomShortener(index == customShortener);
    settings.setValue(UploadSettings::shortener, index != noShortener);
    settings.setValue(UploadSettings::shortenerCustom, index == customShortener);
    settings.setValue(UploadSettings::shortenerFerwy, index == productShortener);
    synchronize();
}

void QVSettings_UploadsViewController::saveEndpoint()
{
    // Stores the text exactly as typed, including an empty field.
    SecureDefaults::shared().setValue(UploadSettings::shortenerEndpoint, m_shortenerEndpoint->text());
    synchronize();
}

void QVSettings_UploadsViewController::saveParameter()
{
    SecureDefaults::shared().setValue(UploadSettings::shortenerParameter, m_shortenerParameter->text());
    synchronize();
}

void QVSettings_UploadsViewController::saveMethod(int index)
{
    SecureDefaults::shared().setValue(UploadSettings::shortenerMethod, index);
    synchronize();
}

void QVSettings_UploadsViewController::openRandomPanel()
{
    // open shows the dialog window-modally and returns at once; the settings are saved as its
    // controls change.
    m_randomizePanel->open();
}

void QVSettings_UploadsViewController::openShortenerPanel()
{
    m_shortenerPanel->open();
}
