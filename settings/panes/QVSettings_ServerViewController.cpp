/*
 * Builds the preferences pane for upload connections and wires it to the connection store, the
 * keyring and the edit, test, rename, shortcut and export/import sheets. The data source owns the
 * table rows. The selected row resolves through getSelectedConnection into a ConnectionRecord,
 * which reloadSettings loads into the edit panel's form. Saves through m_records are asynchronous
 * and continue in callbacks that reload the table while keeping its selection. m_initiallyCreated
 * marks a connection that was just added, so cancelling an untouched one deletes it again.
 * m_shownSecrets limits keyring reads to one per secret kind for each loading of the form.
 * Notifications may come from any thread and are moved to the main thread before they touch
 * widgets.
 */
#include "settings/panes/QVSettings_ServerViewController.h"

#include "connectors/s3api/S3Events.h"
#include "core/app/SettingsFollowers.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/security/Keychain.h"
#include "platform/base/Log.h"
#include "platform/files/RegularFile.h"
#include "settings/connections/ConnectionFormReader.h"
#include "settings/connections/ConnectionRecordSecrets.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/sheets/QVConnectionExchangeSheets.h"
#include "settings/sheets/QVConnectionRenamePanel.h"
#include "settings/sheets/QVConnectionShortcutPanel.h"
#include "settings/sheets/QVConnectionTestPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/ConnectorSignInPage.h"
#include "upload/UploadEvents.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Field = ConnectionFields::Field;
namespace Editor = SettingsStrings::Editor;
namespace Accessible = SettingsStrings::Accessible;
namespace Note = SettingsStrings::Notification;
namespace ToolTip = SettingsStrings::ToolTip;

namespace {

// A type can upload once the upload engine has its transport.
bool canUpload(const QString &type)
{
    // A null transport means the connector has no uploader yet; buildAddButtons disables that
    // type's add button and menu item.
    return ConnectorRegistry::shared().transportFor(type) != nullptr;
}

// A record no save has filled since the list created it. Its name may have changed: the editor names a new
// connection before its save, which the keyring can still refuse.
bool isUntouchedNewConnection(const ConnectionRecord &record)
{
    // Exactly the four fields a fresh record carries count as untouched. For example, a record
    // with name, created, key, uploadMethod and a host has five fields, so it is kept on cancel.
    const QVariantMap &fields = record.fields();
    return fields.size() == 4 && fields.contains(CoreStrings::name) && fields.contains(CoreStrings::created)
           && fields.contains(CoreStrings::key) && fields.contains(CoreStrings::uploadMethod);
}

// Gives the file name of the stored key path, or the given placeholder when no path is stored. For
// example, "/home/u/.ssh/id_ed25519" shows as "id_ed25519".
QString keyTitle(const ConnectionRecord &record, const QString &field, const QString &none)
{
    const QString path = record.keyFile(field);
    return path.isEmpty() ? none : QFileInfo(path).fileName();
}

}

// m_records is built from m_store, which the header declares earlier, so the store reference is
// already bound when ConnectionRecords is constructed.
QVSettings_ServerViewController::QVSettings_ServerViewController(ConnectionStore &store, SettingsFollowers &followers,
                                                                 ConnectionTester tester, QWidget *parent)
    : QWidget(parent),
      m_store(store),
      m_followers(followers),
      m_records(m_store),
      m_tester(std::move(tester))
{
    setObjectName(QStringLiteral("QVSettings_ServerViewController"));
    // The view comes first and the panels after it. reloadSettings runs last because it needs both
    // m_helpView and m_editPanel.
    buildView();
    m_editPanel = new QVConnectionEditPanel(m_store, this);
    m_testPanel = new QVConnectionTestPanel(this);
    m_renamePanel = new QVConnectionRenamePanel(this);
    // The sheets get a callback instead of a record, so each use sees the selection at that moment
    // rather than the one at construction.
    m_exchangeSheets = new QVConnectionExchangeSheets(m_records, [this] { return getSelectedConnection(); }, this);
    // Saving a shortcut also re-registers all connection shortcuts through the followers, so the
    // new key combination takes effect.
    m_shortcutPanel = new QVConnectionShortcutPanel([this] { return getSelectedConnection(); },
                                                    [this](const ConnectionRecord &record) {
                                                        saveConnection(record);
                                                        m_followers.registerConnectionShortcuts();
                                                    },
                                                    this);
    connect(m_editPanel, &QVConnectionEditPanel::shortcutRequested, m_shortcutPanel,
            &QVConnectionShortcutPanel::shortcut);

    connect(m_editPanel, &QVConnectionEditPanel::saveRequested, this, &QVSettings_ServerViewController::saveBtn);
    // Every sign-in page forwards its close and test requests like the panel's own buttons, and
    // hears when the editor dialog finishes.
    for (ConnectorSignInPage *page : m_editPanel->signInPages()) {
        connect(page, &ConnectorSignInPage::closeRequested, this,
                &QVSettings_ServerViewController::closeEditConnection);
        connect(page, &ConnectorSignInPage::testRequested, this, &QVSettings_ServerViewController::testConnection);
        connect(m_editPanel, &QDialog::finished, page, &ConnectorSignInPage::editorClosed);
    }
    connect(m_editPanel, &QVConnectionEditPanel::doneRequested, this,
            &QVSettings_ServerViewController::closeEditConnection);
    connect(m_editPanel, &QVConnectionEditPanel::cancelRequested, this,
            &QVSettings_ServerViewController::cancelEditConnection);
    connect(m_editPanel, &QVConnectionEditPanel::testRequested, this,
            &QVSettings_ServerViewController::testConnection);
    connect(m_editPanel, &QVConnectionEditPanel::helpRequested, this, &QVSettings_ServerViewController::support);
    connect(m_editPanel, &QVConnectionEditPanel::privateKeyRequested, this,
            &QVSettings_ServerViewController::privatKey);
    connect(m_editPanel, &QVConnectionEditPanel::publicKeyRequested, this,
            &QVSettings_ServerViewController::publicKey);
    connect(m_editPanel, &QVConnectionEditPanel::clearPrivateKeyRequested, this,
            &QVSettings_ServerViewController::clearPrivateKey);
    connect(m_editPanel, &QVConnectionEditPanel::clearPublicKeyRequested, this,
            &QVSettings_ServerViewController::clearPublicKey);
    connect(m_editPanel, &QVConnectionEditPanel::typeTabChosen, this,
            &QVSettings_ServerViewController::typeTabChosen);
    connect(m_testPanel, &QVConnectionTestPanel::closeRequested, this,
            &QVSettings_ServerViewController::closeTestConnection);
    connect(m_renamePanel, &QVConnectionRenamePanel::renameRequested, this,
            &QVSettings_ServerViewController::closeRenameConnection);

    // The edit panel is busy while the keyring waits on its interface. The current state is
    // applied once here, so the panel does not wait for the next signal to learn it.
    connect(&Keychain::shared(), &Keychain::interfaceWaiting, m_editPanel, &QVConnectionEditPanel::setBusy);
    m_editPanel->setBusy(Keychain::shared().isInterfaceWaiting());

    observeNotifications();
    reloadSettings();
}

QVSettings_ServerViewController::~QVSettings_ServerViewController() = default;

void QVSettings_ServerViewController::buildView()
{
    // The table area first: it makes the add menu that the add buttons fill.
    QWidget *tableArea = buildTableArea();
    auto *rightColumn = new QWidget;
    // The right column is fixed at 220 pixels inside the fixed 680 by 400 pane, leaving the rest
    // to the table area.
    rightColumn->setFixedWidth(220);
    auto *right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(buildAddButtons());
    right->addStretch(1);

    // The help box is shown only while there is no connection; reloadSettings toggles it.
    m_helpView = new QWidget;
    m_helpView->setObjectName(QStringLiteral("helpView"));
    auto *helpLayout = new QVBoxLayout(m_helpView);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    auto *helpText = new QLabel(QStringLiteral("Need help setting up a connection?"));
    helpText->setWordWrap(true);
    auto *helpButton = new QPushButton(QStringLiteral("Open Help"));
    helpButton->setObjectName(QStringLiteral("helpButton"));
    connect(helpButton, &QPushButton::clicked, this, &QVSettings_ServerViewController::support);
    helpLayout->addWidget(helpText);
    helpLayout->addWidget(helpButton, 0, Qt::AlignLeft);
    right->addWidget(m_helpView);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tableArea, 1);
    layout->addSpacing(8);
    layout->addWidget(rightColumn);
    setFixedSize(680, 400);
}

QWidget *QVSettings_ServerViewController::buildTableArea()
{
    auto *area = new QWidget;
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    // mainView holds the list and infoView the empty-state text. The data source decides which of
    // the two is visible.
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    auto *mainLayout = new QVBoxLayout(m_mainView);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setStyleSheet(QStringLiteral("QListWidget#tableView { border: 1px solid rgb(205, 205, 205); }"));
    // Queued so the editor opens after the double-click event has returned.
    connect(m_tableView, &QListWidget::itemDoubleClicked, this, &QVSettings_ServerViewController::editConnection,
                   Qt::QueuedConnection);
    mainLayout->addWidget(m_tableView);

    auto *info = new QLabel(QStringLiteral(
        "You have not set up a connection yet.\n\nChoose the kind of server or storage service you want to upload "
        "to on the right; Ferrywing then asks for its address and credentials."));
    info->setObjectName(QStringLiteral("infoView"));
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignCenter);
    info->setStyleSheet(QStringLiteral("QLabel#infoView { border: 1px solid rgb(205, 205, 205); padding: 24px; }"));
    m_infoView = info;

    // The menu starts empty here and gets one action per connector in buildAddButtons.
    m_createConnectionMenu = new QMenu(this);
    m_createConnectionMenu->setObjectName(QStringLiteral("createConnectionMenu"));
    m_createConnectionMenu->setAccessibleName(Accessible::createConnectionMenu);
    auto *createButton = new QToolButton;
    createButton->setObjectName(QStringLiteral("createConnectionButton"));
    createButton->setText(QStringLiteral("+"));
    createButton->setAccessibleName(Accessible::createConnectionMenu);
    createButton->setMenu(m_createConnectionMenu);
    createButton->setPopupMode(QToolButton::InstantPopup);
    auto *deleteButton = new QToolButton;
    deleteButton->setObjectName(QStringLiteral("deleteConnectionButton"));
    deleteButton->setText(QStringLiteral("\u2212"));
    deleteButton->setAccessibleName(Accessible::deleteConnectionButton);
    // Queued like the row menu, so the confirmation runs after the click has been handled.
    connect(deleteButton, &QToolButton::clicked, this, &QVSettings_ServerViewController::deleteShortcut,
                   Qt::QueuedConnection);
    auto *exportButton = new QPushButton(QStringLiteral("Export\u2026"));
    exportButton->setObjectName(QStringLiteral("exportConnectionButton"));
    connect(exportButton, &QPushButton::clicked, this, &QVSettings_ServerViewController::exportConnection,
                   Qt::QueuedConnection);
    auto *importButton = new QPushButton(QStringLiteral("Import\u2026"));
    importButton->setObjectName(QStringLiteral("importConnectionButton"));
    connect(importButton, &QPushButton::clicked, this, &QVSettings_ServerViewController::importConnection);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    bar->addWidget(createButton);
    bar->addWidget(deleteButton);
    bar->addStretch(1);
    bar->addWidget(importButton);
    bar->addWidget(exportButton);

    // The data source takes the table, both views and the row menu. It must exist before any add
    // button fires, because their handlers call through m_connectionDelegate.
    m_connectionMenu = buildConnectionMenu();
    m_connectionDelegate = new QVSettings_ServerConnectionsDataSource(m_records, m_store, m_followers, m_tableView,
                                                                      m_mainView, m_infoView, m_connectionMenu, this);
    // Both views sit in the layout with the same stretch; only one is shown at a time.
    layout->addWidget(m_mainView, 1);
    layout->addWidget(m_infoView, 1);
    layout->addLayout(bar);
    return area;
}

QWidget *QVSettings_ServerViewController::buildAddButtons()
{
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("addConnectionButtons"));
    auto *layout = new QVBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("Add a connection:")));
    m_createConnectionMenu->setToolTipsVisible(true);
    // Each descriptor with a non-empty add title yields one button and one menu action, both
    // calling the same handler.
    for (const ConnectorDescriptor &connector : ConnectorRegistry::shared().descriptors()) {
        const ConnectorDescriptor::AddItem &item = connector.addItem;
        if (item.title.isEmpty())
            continue;
        // The tag is captured by value, so each button and menu action keeps its own connector's
        // tag.
        const auto add = [this, tag = item.tag] { m_connectionDelegate->addConnectionBtn(tag); };
        auto *button = new QPushButton(item.title);
        button->setObjectName(item.button);
        button->setAccessibleName(item.accessibleName);
        connect(button, &QPushButton::clicked, this, add);
        layout->addWidget(button);
        // Queued, so the connection is added after the popup menu has closed.
        QAction *action = m_createConnectionMenu->addAction(item.title, this, add, Qt::QueuedConnection);
        // Stored connections of such a type stay editable; only new ones wait for the type's uploader.
        if (!canUpload(connector.type)) {
            // The tooltip names the type through the add title, and the same text goes on both the
            // button and the menu item.
            const QString missing = ToolTip::cannotUploadYet.arg(item.title);
            button->setEnabled(false);
            button->setToolTip(missing);
            action->setEnabled(false);
            action->setToolTip(missing);
        }
    }
    return buttons;
}

QMenu *QVSettings_ServerViewController::buildConnectionMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("connectionMenu"));
    // Queued: each item's work runs after the menu has closed and its event has returned.
    menu->addAction(QStringLiteral("Edit\u2026"), this, &QVSettings_ServerViewController::editConnection,
                   Qt::QueuedConnection);
    menu->addAction(QStringLiteral("Rename\u2026"), this, &QVSettings_ServerViewController::renameConnection,
                   Qt::QueuedConnection);
    menu->addAction(QStringLiteral("Make Active"), this, &QVSettings_ServerViewController::makeDefault,
                   Qt::QueuedConnection);
    menu->addAction(QStringLiteral("Shortcut\u2026"), this, &QVSettings_ServerViewController::editShortcut,
                   Qt::QueuedConnection);
    menu->addAction(QStringLiteral("Export\u2026"), this, &QVSettings_ServerViewController::exportConnection,
                   Qt::QueuedConnection);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete\u2026"), this, &QVSettings_ServerViewController::deleteShortcut,
                   Qt::QueuedConnection);
    return menu;
}

void QVSettings_ServerViewController::observeNotifications()
{
    using Self = QVSettings_ServerViewController;
    // Notifications may come from any thread; the interface changes on the main thread only.
    const auto onMain = [self = QPointer(this)](auto handler) {
        return [self, handler](const auto &...payload) {
            // The payload is captured by copy, so references handed to the callback need not
            // outlive the posting thread's call.
            Dispatch::onMainThread([self, handler, payload...] {
                if (self)
                    handler(self.data(), payload...);
            });
        };
    };
    // The observer tokens are kept in m_observers for as long as the pane lives.
    m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
        Note::openSheetAfterCreatedConnection,
        onMain([](Self *self, const Notification &) { self->openSheetAfterCreatedConnection(); })));
    m_observers.push_back(
        CoreEvents::onCreateNewCloudConnection(onMain([](Self *self) { self->createNewCloudConnection(); })));
    m_observers.push_back(CoreEvents::onReloadSettings(onMain([](Self *self) { self->reloadSettings(); })));
    m_observers.push_back(S3Events::onUpdateS3RegionForCurrentConnection(
        onMain([](Self *self, const QString &region, const QString &connectionKey) {
            self->updateS3RegionForCurrentConnection(region, connectionKey);
        })));
    // Test reports always continue later on the main thread, also when posted there.
    m_observers.push_back(UploadEvents::onTestProgressNotification([self = QPointer(this)](const QVariantMap &report) {
        Dispatch::main([self, report] {
            if (self)
                self->testProgressNotification(report);
        });
    }));
}

QVSettings_ServerConnectionsDataSource *QVSettings_ServerViewController::connectionDelegate() const
{
    return m_connectionDelegate;
}

ConnectionRecord QVSettings_ServerViewController::getSelectedConnection() const
{
    // A selected row wins and is read back from the data source's sorted list.
    const int row = m_connectionDelegate->selectedRow();
    if (row != QVSettings_ServerConnectionsDataSource::notFound)
        return ConnectionRecord(m_connectionDelegate->connectionAt(row));
    FW_LOG_INFO(Editor::noConnectionYet);
    const QVariantMap connections = m_store.getConnections();
    // Without a selection this falls back to the store's first key. QVariantMap orders by key, so
    // that is the smallest key, not necessarily the oldest connection. An empty store gives a null
    // record.
    return connections.isEmpty() ? ConnectionRecord() : m_records.connection(connections.firstKey());
}

void QVSettings_ServerViewController::saveConnection(const ConnectionRecord &record)
{
    m_records.saveConnection(record);
}

void QVSettings_ServerViewController::reloadSettings()
{
    const ConnectionRecord record = getSelectedConnection();
    // With no connection, the help box shows and the editor's controls are disabled.
    m_helpView->setVisible(record.isNull());
    m_editPanel->setControlsEnabled(!record.isNull());
    if (!record.isNull())
        m_editPanel->selectTypeTab(record.type());
    // The form is rebuilt from the record together with the panel's current form, even for a null
    // record, so a cleared selection also resets the fields.
    m_editPanel->setForm(ConnectionFormReader::read(record, m_editPanel->form()));
    // Clearing the set before showSecret makes every fresh loading of the form read the secret
    // again.
    m_shownSecrets.clear();
    if (!record.isNull())
        showSecret(record);
    showKeyTitles(record);
}

// Only the item of a type whose page is shown is read, once per reading of the form: a secret typed on a page
// outlives a look at another type's page.
void QVSettings_ServerViewController::showSecret(const ConnectionRecord &record)
{
    const QString kind = ConnectorRegistry::shared().descriptor(record.type()).secretKind;
    // A type without a secret kind reads nothing. The kind is marked before the asynchronous read,
    // so a second call made while the read is pending does not start another.
    if (kind.isEmpty() || m_shownSecrets.contains(kind))
        return;
    m_shownSecrets.insert(kind);
    // The answer comes later. Passing this as context ties the callback to the pane's lifetime.
    ConnectionRecordSecrets::read(
        record.key(), kind,
        [this, key = record.key(), kind](const QString &secret) {
            // The keyring may answer after another connection was selected and shown.
            if (getSelectedConnection().key() != key)
                return;
            // The form is taken fresh when the answer arrives, so fields typed in the meantime
            // stay and only the secret is replaced.
            ConnectionForm form = m_editPanel->form();
            ConnectionFormReader::setSecret(form, kind, secret);
            m_editPanel->setForm(form);
        },
        this);
}

void QVSettings_ServerViewController::showKeyTitles(const ConnectionRecord &record)
{
    // Both titles are shown at once; a field with no stored file shows its placeholder title.
    m_editPanel->setKeyTitles(keyTitle(record, Field::privateKeyBookmark, Editor::privateKeyTitle),
                              keyTitle(record, Field::publicKeyBookmark, Editor::publicKeyTitle));
}

void QVSettings_ServerViewController::reloadTableKeepingSelection()
{
    // Passes the current row, or notFound when nothing is selected, so the reload neither moves
    // the selection nor reloads the editor.
    m_connectionDelegate->setMaintainedSelection(m_connectionDelegate->selectedRow());
    m_connectionDelegate->reloadData();
}

bool QVSettings_ServerViewController::anySheetVisible() const
{
    // Row actions and the export and import buttons do nothing while any sheet is open.
    return m_editPanel->isVisible() || m_testPanel->isVisible() || m_renamePanel->isVisible()
        || m_shortcutPanel->isVisible() || m_exchangeSheets->anySheetVisible();
}

bool QVSettings_ServerViewController::isUploading()
{
    // The uploading flag lives in the secure defaults. Changing the active connection, the type or
    // the shortcut is refused while it is set.
    return SecureDefaults::shared().value(CoreSettings::isUploading);
}

void QVSettings_ServerViewController::editConnection()
{
    // The editor is not opened over a running test; closeTestConnection reopens it afterwards.
    if (m_testPanel->isVisible())
        return;
    // Reloading first makes the form show the stored values, not leftovers from an earlier editing
    // session.
    reloadSettings();
    const ConnectionRecord record = getSelectedConnection();
    if (record.isNull())
        return;
    m_editPanel->showConnection(record.type(), record.name());
    m_editPanel->open();
    m_editPanel->focusFirstField();
    // The sign-in page receives the record's fields, with the record's key written under
    // CoreStrings::key over any stored value.
    if (ConnectorSignInPage *page = m_editPanel->signInPage(record.type())) {
        QVariantMap fields = record.fields();
        fields.insert(CoreStrings::key, record.key());
        page->setConnection(fields);
    }
}

void QVSettings_ServerViewController::closeEditConnection()
{
    const ConnectionRecord record = getSelectedConnection();
    ConnectionForm form = m_editPanel->form();
    // A sign-in page may refuse to close, for example while its own work is unfinished; its alert
    // is shown and nothing is saved.
    if (const ConnectorSignInPage *page = m_editPanel->signInPage(record.type())) {
        if (const std::optional<AlertRequest> refusal = page->closeRefusal()) {
            Alert::show(*refusal);
            return;
        }
    }
    // Invalid preferences leave the editor open without saving.
    if (!m_records.validatePreferences(record.key(), form))
        return;
    // A secret the keyring refused keeps the editor open with what was typed, for another try once it is unlocked.
    m_records.save(
        record.key(), form,
        [this](bool stored) {
            if (!stored)
                return;
            // After a successful save the connection is no longer an untouched new one, so a later
            // cancel keeps it.
            m_initiallyCreated = false;
            reloadTableKeepingSelection();
            m_editPanel->closeSheet();
        },
        this);
}

void QVSettings_ServerViewController::cancelEditConnection()
{
    // Only a connection opened through openSheetAfterCreatedConnection and never saved is deleted,
    // forced and without asking. Editing an existing connection never deletes it.
    if (m_initiallyCreated && isUntouchedNewConnection(getSelectedConnection()))
        m_connectionDelegate->deleteConnection(true);
    m_initiallyCreated = false;
    m_editPanel->closeSheet();
}

void QVSettings_ServerViewController::saveBtn()
{
    const ConnectionRecord record = getSelectedConnection();
    ConnectionForm form = m_editPanel->form();
    // When m_records.saveBtn returns false the method stops here and does not write the form back
    // to the panel. A true return writes the local form back right away, while the table reload
    // waits for the save callback.
    if (!m_records.saveBtn(
            record.key(), form,
            [this](bool stored) {
                if (stored)
                    reloadTableKeepingSelection();
            },
            this))
        return;
    m_editPanel->setForm(form);
}

void QVSettings_ServerViewController::testConnection()
{
    const ConnectionRecord record = getSelectedConnection();
    ConnectionForm form = m_editPanel->form();
    // Without a connection or with invalid preferences no test starts.
    if (record.isNull() || !m_records.validatePreferences(record.key(), form))
        return;
    // The test reads the secret from the keyring: it starts once the keyring holds what was typed.
    m_records.save(
        record.key(), form,
        [this, key = record.key()](bool stored) {
            if (!stored)
                return;
            reloadTableKeepingSelection();
            // Saved by now, so closing the editor never removes the connection.
            cancelEditConnection();
            // The test button stays disabled until a report tells testProgressNotification that
            // the test is over. An empty tester leaves only the panel open.
            m_testPanel->start();
            m_editPanel->setTestEnabled(false);
            m_testPanel->open();
            if (m_tester)
                m_tester(key);
        },
        this);
}

void QVSettings_ServerViewController::testProgressNotification(const QVariantMap &report)
{
    // showReport's true answer re-enables the editor's test button.
    if (m_testPanel->showReport(report))
        m_editPanel->setTestEnabled(true);
}

void QVSettings_ServerViewController::closeTestConnection()
{
    // Closing the test panel goes back to the editor, reloaded from the store.
    m_testPanel->closeSheet();
    editConnection();
}

void QVSettings_ServerViewController::makeDefault()
{
    if (anySheetVisible())
        return;
    // The active connection cannot change while an upload runs; the user gets an alert instead.
    if (isUploading()) {
        Alert::show({Editor::defaultLocked, Editor::defaultLockedMessage});
        return;
    }
    const ConnectionRecord record = getSelectedConnection();
    if (record.isNull())
        return;
    m_store.setActiveConnection(record.key());
    // The table reloads so the mark moves to the new active connection.
    m_connectionDelegate->reloadData();
}

void QVSettings_ServerViewController::renameConnection()
{
    const ConnectionRecord record = getSelectedConnection();
    if (record.isNull() || anySheetVisible())
        return;
    m_renamePanel->setName(record.name());
    m_renamePanel->open();
}

void QVSettings_ServerViewController::closeRenameConnection()
{
    ConnectionRecord record = getSelectedConnection();
    if (!record.isNull()) {
        const QString name = m_renamePanel->name();
        // An empty name keeps the old one, so a rename never blanks it.
        record.setName(name.isEmpty() ? record.name() : name);
        saveConnection(record);
        reloadTableKeepingSelection();
    }
    // The rename panel closes even when there was no connection to rename.
    m_renamePanel->accept();
}

void QVSettings_ServerViewController::editShortcut()
{
    if (anySheetVisible())
        return;
    if (isUploading())
        Alert::show({Editor::providerLocked, Editor::providerLockedMessage});
    else
        m_shortcutPanel->shortcut();
}

void QVSettings_ServerViewController::deleteShortcut()
{
    if (!anySheetVisible())
        m_connectionDelegate->deleteConnection();
}

void QVSettings_ServerViewController::privatKey()
{
    chooseKeyFile(Field::privateKeyBookmark);
}

void QVSettings_ServerViewController::publicKey()
{
    chooseKeyFile(Field::publicKeyBookmark);
}

void QVSettings_ServerViewController::clearPrivateKey()
{
    clearKeyFile(Field::privateKeyBookmark);
}

void QVSettings_ServerViewController::clearPublicKey()
{
    clearKeyFile(Field::publicKeyBookmark);
}

void QVSettings_ServerViewController::chooseKeyFile(const QString &field)
{
    const ConnectionRecord record = getSelectedConnection();
    if (record.isNull())
        return;
    // The field chooses between the private and public key texts of the dialog.
    const bool privateKey = field == Field::privateKeyBookmark;
    // The dialog is parented to the edit panel while it is visible, so it opens over the sheet
    // rather than behind it.
    auto *dialog = new QFileDialog(m_editPanel->isVisible() ? static_cast<QWidget *>(m_editPanel) : this,
                                   privateKey ? Editor::selectPrivateKey : Editor::selectPublicKey,
                                   QDir::homePath() + QStringLiteral("/.ssh/"));
    dialog->setObjectName(QStringLiteral("keyFilePanel"));
    dialog->setAccessibleDescription(privateKey ? Editor::selectPrivateKeyMessage : Editor::selectPublicKeyMessage);
    // Qt's own dialog, which can show the hidden files of ~/.ssh.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Hidden files and folders are listed so that key files in ~/.ssh can be chosen.
    dialog->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself on close. The connection key captured at opening decides which
    // record gets the path, even if the selection changes while the dialog is up.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this, key = record.key(), field](const QString &path) {
        keyFileChosen(key, field, path);
    });
    dialog->open();
}

void QVSettings_ServerViewController::keyFileChosen(const QString &connectionKey, const QString &field,
                                                    const QString &path)
{
    FW_LOG_INFO(Editor::chosenKeyLog.arg(path));
    const bool privateKey = field == Field::privateKeyBookmark;
    // An unreadable file is logged and reported with the reason, and nothing is stored.
    if (QString error; !RegularFile::isReadable(path, &error)) {
        FW_LOG_ERROR((privateKey ? Editor::privateKeyError : Editor::publicKeyError).arg(path, error));
        Alert::show({privateKey ? Editor::privateKeyUnreadable : Editor::publicKeyUnreadable, error});
        return;
    }
    // The record is looked up again by key, because it may have been deleted while the dialog was
    // open; a missing record ends here.
    ConnectionRecord record = m_records.connection(connectionKey);
    if (record.isNull())
        return;
    record.setKeyFile(field, path);
    saveConnection(record);
    showKeyTitles(record);
}

void QVSettings_ServerViewController::clearKeyFile(const QString &field)
{
    ConnectionRecord record = getSelectedConnection();
    if (record.isNull())
        return;
    // An empty path removes the stored key file, and its title falls back to the placeholder.
    record.setKeyFile(field, QString());
    saveConnection(record);
    showKeyTitles(record);
}

void QVSettings_ServerViewController::openSheetAfterCreatedConnection()
{
    // Sets the flag before opening the editor, so cancelling an unchanged new connection deletes
    // it.
    m_initiallyCreated = true;
    editConnection();
}

void QVSettings_ServerViewController::createNewCloudConnection()
{
    // Only the first descriptor marked as the product cloud gets a new connection; without one,
    // nothing happens.
    for (const ConnectorDescriptor &connector : ConnectorRegistry::shared().descriptors()) {
        if (connector.productCloud) {
            m_connectionDelegate->addConnection(connector.type);
            return;
        }
    }
}

// The hint belongs to the connection whose upload got it, which need not be the one selected here.
void QVSettings_ServerViewController::updateS3RegionForCurrentConnection(const QString &region,
                                                                         const QString &connectionKey)
{
    // The region is stored on the connection named by the event; one that no longer exists is
    // ignored.
    ConnectionRecord record = m_records.connection(connectionKey);
    if (record.isNull())
        return;
    record.setString(Field::s3Region, region);
    saveConnection(record);
    // The form is reloaded only when that connection is the one shown, so an edit in progress on
    // another connection is not disturbed.
    if (getSelectedConnection().key() == connectionKey)
        reloadSettings();
}

void QVSettings_ServerViewController::typeTabChosen(const QString &type)
{
    ConnectionRecord record = getSelectedConnection();
    if (record.isNull())
        return;
    // During an upload the type change is refused, and the tab is switched back to the stored
    // type.
    if (isUploading()) {
        Alert::show({Editor::providerLocked, Editor::providerLockedMessage});
        m_editPanel->selectTypeTab(record.type());
        return;
    }
    // The new type is saved at once, so the stored record always matches the chosen tab.
    record.setString(CoreStrings::uploadMethod, type);
    saveConnection(record);
    // The form keeps what was typed on every page until it is saved or cancelled.
    m_editPanel->showConnection(type, record.name());
    // Reads the new type's secret unless its kind was already read since the form was last loaded.
    showSecret(record);
}

void QVSettings_ServerViewController::support()
{
    // The help page address is the support site with the connection help path appended.
    QDesktopServices::openUrl(QUrl(CoreStrings::supportSite + SettingsStrings::Window::connectionHelpPage));
}


void QVSettings_ServerViewController::exportConnection()
{
    // Export and import are ignored while another sheet is open, because their own passphrase
    // sheets would stack on top of it.
    if (!anySheetVisible())
        m_exchangeSheets->exportConnection();
}

void QVSettings_ServerViewController::importConnection()
{
    if (!anySheetVisible())
        m_exchangeSheets->importConnection();
}
