#include "settings/sheets/QVConnectionEditPanel.h"

#include "core/connections/ConnectionFields.h"
#include "settings/connections/ConnectionRecordRegions.h"
#include "settings/sheets/QVSettings_ServerCloudViewController.h"
#include "settings/sheets/QVSettings_ServerDrivePanel.h"
#include "settings/SettingsImages.h"
#include "settings/SettingsStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Type = ConnectionFields::Type;
namespace ToolTip = SettingsStrings::ToolTip;
namespace Editor = SettingsStrings::Editor;

namespace {

constexpr int imageSize = 48;

// The tabs that change a connection's type, in the order the stored type expects: "scp" first, "s3" second,
// "rackspace" last.
const QList<QPair<QString, QString>> &typeTabs()
{
    static const QList<QPair<QString, QString>> tabs = {
        {Type::scp, QStringLiteral("SCP / SFTP")},
        {Type::s3, QStringLiteral("Amazon S3")},
        {Type::rackspace, QStringLiteral("Rackspace Cloud Files")},
    };
    return tabs;
}

int tabIndex(const QString &type)
{
    for (qsizetype i = 0; i < typeTabs().size(); ++i) {
        if (typeTabs()[i].first == type)
            return static_cast<int>(i);
    }
    return -1;
}

QStringList regionNames(const QList<ConnectionRegion> &regions)
{
    QStringList names;
    for (const ConnectionRegion &region : regions)
        names << region.name;
    return names;
}

QLabel *hint(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}

QVConnectionEditPanel::QVConnectionEditPanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("editPanel"));
    setWindowModality(Qt::WindowModal);

    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("currentConnectionImage"));
    m_image->setFixedSize(imageSize, imageSize);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("connectionTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    auto *header = new QHBoxLayout;
    header->addWidget(m_image);
    header->addWidget(m_title, 1);

    m_tabView = new QTabBar;
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->setExpanding(false);
    m_tabView->setDrawBase(false);
    for (const auto &[type, title] : typeTabs())
        m_tabView->setTabData(m_tabView->addTab(title), type);
    connect(m_tabView, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_selectingTab && index >= 0)
            emit typeTabChosen(m_tabView->tabData(index).toString());
    });

    m_pages = new QStackedWidget;
    for (QWidget *view : {buildScpView(), buildS3View(), buildCustomS3View(), buildRackspaceView(), buildB2View(),
                          buildAzurePanel(), buildDrivePanel(), buildCloudPanel()})
        m_pages->addWidget(view);

    m_content = new QWidget;
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_tabView, 0, Qt::AlignHCenter);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildButtons());
    auto *sheet = new QVBoxLayout(this);
    sheet->addWidget(m_content, 1);
    sheet->addWidget(buildBusyRow());
    setMinimumWidth(520);
}

QWidget *QVConnectionEditPanel::buildBusyRow()
{
    m_busyRow = new QWidget;
    m_busyRow->setObjectName(QStringLiteral("keychainBusy"));
    auto *layout = new QHBoxLayout(m_busyRow);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(80);
    auto *text = new QLabel(Editor::waitingForKeyring);
    text->setObjectName(QStringLiteral("keychainBusyText"));
    text->setWordWrap(true);
    layout->addWidget(spinner);
    layout->addWidget(text, 1);
    m_busyRow->hide();
    // A quick answer shows nothing, so that saving does not make the sheet flicker.
    m_busyNotice = new QTimer(this);
    m_busyNotice->setSingleShot(true);
    m_busyNotice->setInterval(250);
    connect(m_busyNotice, &QTimer::timeout, m_busyRow, &QWidget::show);
    return m_busyRow;
}

QWidget *QVConnectionEditPanel::page(const char *name, QFormLayout **layout)
{
    auto *view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    *layout = new QFormLayout(view);
    (*layout)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    (*layout)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return view;
}

QLineEdit *QVConnectionEditPanel::text(QFormLayout *layout, const QString &label, const char *name,
                                       QString ConnectionForm::*value, bool secret)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    layout->addRow(label, edit);
    m_texts << TextField{edit, value};
    m_controls << edit;
    return edit;
}

QCheckBox *QVConnectionEditPanel::flag(QFormLayout *layout, const QString &label, const char *name,
                                       bool ConnectionForm::*value)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(QString::fromLatin1(name));
    layout->addRow(QString(), box);
    m_flags << FlagField{box, value};
    m_controls << box;
    return box;
}

QComboBox *QVConnectionEditPanel::choice(QFormLayout *layout, const QString &label, const char *name,
                                         int ConnectionForm::*value, const QStringList &items)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(-1);
    layout->addRow(label, box);
    m_choices << ChoiceField{box, value};
    m_controls << box;
    return box;
}

QWidget *QVConnectionEditPanel::keyButtons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto addKey = [&](QPushButton *&button, const char *name, const char *deleteName, const QString &title,
                            const QString &toolTip, auto chosen, auto cleared) {
        button = new QPushButton(title);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(toolTip);
        connect(button, &QPushButton::clicked, this, chosen);
        auto *clear = new QToolButton;
        clear->setObjectName(QString::fromLatin1(deleteName));
        clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
        clear->setAccessibleName(QStringLiteral("Remove ") + title);
        connect(clear, &QToolButton::clicked, this, cleared);
        layout->addWidget(button, 1);
        layout->addWidget(clear);
        m_controls << button << clear;
    };
    addKey(m_privateKey, "privateKey", "privateDeleteButton", Editor::privateKeyTitle, ToolTip::privateKey,
           &QVConnectionEditPanel::privateKeyRequested, &QVConnectionEditPanel::clearPrivateKeyRequested);
    addKey(m_publicKey, "publicKey", "publicDeleteButton", Editor::publicKeyTitle, ToolTip::publicKey,
           &QVConnectionEditPanel::publicKeyRequested, &QVConnectionEditPanel::clearPublicKeyRequested);
    return row;
}

QWidget *QVConnectionEditPanel::buildScpView()
{
    QFormLayout *form;
    QWidget *view = page("scpView", &form);
    QLineEdit *hostname = text(form, QStringLiteral("Server:"), "hostname", &ConnectionForm::hostname);
    hostname->setToolTip(ToolTip::hostname);
    hostname->setPlaceholderText(QStringLiteral("example.com or example.com:2222"));
    text(form, QStringLiteral("Username:"), "username", &ConnectionForm::username)->setToolTip(ToolTip::username);
    text(form, QStringLiteral("Password:"), "password", &ConnectionForm::password, true)->setToolTip(ToolTip::password);
    text(form, QStringLiteral("Private key path:"), "keyPath", &ConnectionForm::keyPath)
        ->setPlaceholderText(QStringLiteral("Optional"));
    form->addRow(QStringLiteral("Key files:"), keyButtons());
    QLineEdit *savePath = text(form, QStringLiteral("Remote folder:"), "savePath", &ConnectionForm::savePath);
    savePath->setToolTip(ToolTip::savePath);
    savePath->setPlaceholderText(QStringLiteral("/var/www/files"));
    QLineEdit *url = text(form, QStringLiteral("URL:"), "url", &ConnectionForm::url);
    url->setToolTip(ToolTip::url);
    url->setPlaceholderText(QStringLiteral("https://example.com/files"));
    return view;
}

QWidget *QVConnectionEditPanel::buildS3View()
{
    QFormLayout *form;
    QWidget *view = page("s3View", &form);
    text(form, QStringLiteral("Bucket:"), "s3_bucket", &ConnectionForm::s3_bucket)->setToolTip(ToolTip::s3Bucket);
    text(form, QStringLiteral("Access key ID:"), "s3_access_key", &ConnectionForm::s3_access_key);
    text(form, QStringLiteral("Secret access key:"), "s3_secret_key", &ConnectionForm::s3_secret_key, true);
    text(form, QStringLiteral("Custom domain:"), "s3_alias", &ConnectionForm::s3_alias)
        ->setPlaceholderText(QStringLiteral("Optional"));
    choice(form, QStringLiteral("Region:"), "regionComboBox", &ConnectionForm::regionComboBox,
           regionNames(ConnectionRecordRegions::regionComboBoxData()));
    flag(form, QStringLiteral("Use SSL (HTTPS)"), "s3_ssl", &ConnectionForm::s3_ssl);
    flag(form, QStringLiteral("Reduced redundancy storage"), "s3_reducedRedundancy",
         &ConnectionForm::s3_reducedRedundancy);
    flag(form, QStringLiteral("Path-style bucket addresses"), "s3_pathStyle", &ConnectionForm::s3_pathStyle);
    return view;
}

QWidget *QVConnectionEditPanel::buildCustomS3View()
{
    QFormLayout *form;
    QWidget *view = page("customS3View", &form);
    text(form, QStringLiteral("Server:"), "customS3_server", &ConnectionForm::customS3_server)
        ->setPlaceholderText(QStringLiteral("s3.example.com or s3.example.com:9000"));
    text(form, QStringLiteral("Bucket:"), "customS3_bucket", &ConnectionForm::customS3_bucket);
    text(form, QStringLiteral("Access key ID:"), "customS3_accesskey", &ConnectionForm::customS3_accesskey);
    text(form, QStringLiteral("Secret access key:"), "customS3_privatekey", &ConnectionForm::customS3_privatekey,
         true);
    text(form, QStringLiteral("Custom domain:"), "customS3_cname", &ConnectionForm::customS3_cname)
        ->setPlaceholderText(QStringLiteral("Optional"));
    flag(form, QStringLiteral("Use SSL (HTTPS)"), "customS3_ssl", &ConnectionForm::customS3_ssl);
    flag(form, QStringLiteral("Sign requests with Signature Version 2"), "customS3_v2", &ConnectionForm::customS3_v2);
    flag(form, QStringLiteral("Path-style bucket addresses"), "customS3_pathStyle",
         &ConnectionForm::customS3_pathStyle);
    return view;
}

QWidget *QVConnectionEditPanel::buildRackspaceView()
{
    QFormLayout *form;
    QWidget *view = page("rackspaceView", &form);
    text(form, QStringLiteral("Username:"), "rackspace_username", &ConnectionForm::rackspace_username);
    text(form, QStringLiteral("API key:"), "rackspace_apikey", &ConnectionForm::rackspace_apikey, true);
    text(form, QStringLiteral("Container:"), "rackspace_container", &ConnectionForm::rackspace_container);
    text(form, QStringLiteral("Custom domain:"), "rackspace_alias", &ConnectionForm::rackspace_alias)
        ->setPlaceholderText(QStringLiteral("Optional"));
    choice(form, QStringLiteral("Region:"), "rackspaceRegionComboBox", &ConnectionForm::rackspaceRegionComboBox,
           regionNames(ConnectionRecordRegions::rackspaceRegionComboBoxData()));
    flag(form, QStringLiteral("Use SSL (HTTPS) for links"), "rackspace_ssl", &ConnectionForm::rackspace_ssl);
    return view;
}

QWidget *QVConnectionEditPanel::buildB2View()
{
    QFormLayout *form;
    QWidget *view = page("b2View", &form);
    text(form, QStringLiteral("Account ID:"), "b2_accountId", &ConnectionForm::b2_accountId);
    text(form, QStringLiteral("Application key:"), "b2_appId", &ConnectionForm::b2_appId, true);
    text(form, QStringLiteral("Bucket ID:"), "b2_bucketId", &ConnectionForm::b2_bucketId);
    text(form, QStringLiteral("Bucket name:"), "b2_bucketName", &ConnectionForm::b2_bucketName);
    text(form, QStringLiteral("Custom domain:"), "b2_customDomain", &ConnectionForm::b2_customDomain)
        ->setPlaceholderText(QStringLiteral("Optional"));
    return view;
}

QWidget *QVConnectionEditPanel::buildAzurePanel()
{
    QFormLayout *form;
    QWidget *view = page("azurePanel", &form);
    text(form, QStringLiteral("Storage account:"), "azureStorageAccount", &ConnectionForm::azureStorageAccount)
        ->setPlaceholderText(QStringLiteral("Account name, without https://"));
    text(form, QStringLiteral("SAS token:"), "azureSas", &ConnectionForm::azureSas, true)
        ->setPlaceholderText(QStringLiteral("?sv=..."));
    text(form, QStringLiteral("Container:"), "azureContainer", &ConnectionForm::azureContainer);
    return view;
}

QWidget *QVConnectionEditPanel::buildDrivePanel()
{
    QFormLayout *form;
    QWidget *view = page("drivePanel", &form);
    m_drivePane = new QVSettings_ServerDrivePanel;
    form->addRow(m_drivePane);
    return view;
}

QWidget *QVConnectionEditPanel::buildCloudPanel()
{
    QFormLayout *form;
    QWidget *view = page("cloudPanel", &form);
    form->addRow(hint(QStringLiteral("Ferrywing Cloud"), "cloudHeadline"));
    m_cloudPane = new QVSettings_ServerCloudViewController;
    form->addRow(m_cloudPane);
    return view;
}

QWidget *QVConnectionEditPanel::buildButtons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *help = new QToolButton;
    help->setObjectName(QStringLiteral("helpButton"));
    help->setText(QStringLiteral("?"));
    help->setAccessibleName(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, &QVConnectionEditPanel::helpRequested);
    m_testConnection = new QPushButton(QStringLiteral("Test Connection"));
    m_testConnection->setObjectName(QStringLiteral("testConnection"));
    connect(m_testConnection, &QPushButton::clicked, this, &QVConnectionEditPanel::testRequested);
    auto *shortcut = new QPushButton(QStringLiteral("Shortcut\u2026"));
    shortcut->setObjectName(QStringLiteral("shortcutBtn"));
    connect(shortcut, &QPushButton::clicked, this, &QVConnectionEditPanel::shortcutRequested);
    m_saveButton = new QPushButton(QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, &QVConnectionEditPanel::saveRequested);
    auto *cancel = new QPushButton(Editor::cancel);
    cancel->setObjectName(QStringLiteral("cancelEditConnection"));
    connect(cancel, &QPushButton::clicked, this, &QVConnectionEditPanel::cancelRequested);
    auto *done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("closeEditConnection"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QVConnectionEditPanel::doneRequested);
    layout->addWidget(help);
    layout->addWidget(m_testConnection);
    layout->addWidget(shortcut);
    layout->addWidget(m_saveButton);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(done);
    m_controls << m_testConnection << shortcut << m_saveButton;
    return row;
}

ConnectionForm QVConnectionEditPanel::form() const
{
    ConnectionForm form;
    for (const TextField &field : m_texts)
        form.*field.value = field.edit->text();
    for (const FlagField &field : m_flags)
        form.*field.value = field.box->checkState() == Qt::Checked;
    for (const ChoiceField &field : m_choices)
        form.*field.value = field.box->currentIndex();
    return form;
}

void QVConnectionEditPanel::setForm(const ConnectionForm &form)
{
    for (const TextField &field : m_texts)
        field.edit->setText(form.*field.value);
    for (const FlagField &field : m_flags)
        field.box->setChecked(form.*field.value);
    for (const ChoiceField &field : m_choices)
        field.box->setCurrentIndex(form.*field.value);
}

void QVConnectionEditPanel::showConnection(const QString &type, const QString &name)
{
    static const QHash<QString, QString> pages = {
        {Type::scp, QStringLiteral("scpView")},           {Type::s3, QStringLiteral("s3View")},
        {Type::customS3, QStringLiteral("customS3View")}, {Type::rackspace, QStringLiteral("rackspaceView")},
        {Type::b2, QStringLiteral("b2View")},             {Type::azure, QStringLiteral("azurePanel")},
        {Type::drive, QStringLiteral("drivePanel")},      {Type::fwcloud, QStringLiteral("cloudPanel")},
    };
    QWidget *view = m_pages->findChild<QWidget *>(pages.value(type), Qt::FindDirectChildrenOnly);
    m_pages->setVisible(view != nullptr);
    if (view)
        m_pages->setCurrentWidget(view);
    m_image->setPixmap(SettingsImages::connectionImage(type, imageSize));
    m_title->setText(name);
    setWindowTitle(name);
    m_tabView->setVisible(tabIndex(type) >= 0);
    // Drive and the product cloud sign in on their own pages; their Save and test come with their sign-in.
    const bool formType = type != Type::drive && type != Type::fwcloud && view;
    m_saveButton->setVisible(formType);
    m_testConnection->setVisible(formType);
}

void QVConnectionEditPanel::selectTypeTab(const QString &type)
{
    const int index = tabIndex(type);
    if (index < 0)
        return;
    m_selectingTab = true;
    m_tabView->setCurrentIndex(index);
    m_selectingTab = false;
}

void QVConnectionEditPanel::setKeyTitles(const QString &privateKeyTitle, const QString &publicKeyTitle)
{
    m_privateKey->setText(privateKeyTitle);
    m_publicKey->setText(publicKeyTitle);
}

void QVConnectionEditPanel::setControlsEnabled(bool enabled)
{
    for (QWidget *control : m_controls)
        control->setEnabled(enabled);
}

void QVConnectionEditPanel::setTestEnabled(bool enabled)
{
    m_testConnection->setEnabled(enabled);
}

void QVConnectionEditPanel::closeSheet()
{
    QDialog::reject();
}

void QVConnectionEditPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_content->setEnabled(!busy);
    if (busy) {
        m_busyNotice->start();
    } else {
        m_busyNotice->stop();
        m_busyRow->hide();
    }
}

void QVConnectionEditPanel::reject()
{
    // Cancelling now would undo the connection while its save is still under way.
    if (!m_busy)
        emit cancelRequested();
}
