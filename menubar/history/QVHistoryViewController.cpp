/*
 * Builds the history window around a list view fed by a HistoryModel and painted by one
 * HistoryItemDelegate, with a search field above and a count and clear button below. Typing
 * reaches the model through setSearchText and a reload notification through reloadHistory, and
 * both end in showCount so the label follows the rows shown. Double clicks, the delegate's buttons
 * and the context menu all read the row's decoded record from the model and do nothing when it
 * cannot be read. Clearing empties the store, reloads, then asks the keychain for the sync token
 * to choose the alert that follows.
 */
#include "menubar/history/QVHistoryViewController.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "core/sync/SyncStrings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/CloudStatsMenu.h"
#include "menubar/history/HistoryModel.h"
#include "menubar/history/HistoryThumbnailHover.h"
#include "menubar/history/UploadActions.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/security/Keychain.h"
#include "upload/UploadStrings.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QSize initialSize(520, 600);

// The window lives as long as the delegate keeps it, and hands the delegate a window controller that shows it.
class HistoryWindow : public QVWindowController
{
public:
    // Each such window reads HistoryStore::sharedInstance(), not a store chosen by the caller.
    explicit HistoryWindow(const ConnectionStore &connections)
        : m_controller(HistoryStore::sharedInstance(), connections)
    {
    }
    // The controller is held by value, so showing the wrapper shows it and destroying the wrapper
    // destroys the window.
    void showWindow() override { m_controller.showWindow(); }

private:
    QVHistoryViewController m_controller;
};

}

// Every child is parented to this window and deleted with it; the label reads the loading text
// until the first count is shown.
QVHistoryViewController::QVHistoryViewController(HistoryStore &store, const ConnectionStore &connections,
                                                 QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_store(store),
      m_connections(connections),
      m_model(new HistoryModel(store, connections, this)),
      m_tableView(new QListView(this)),
      m_searchField(new QLineEdit(this)),
      m_countLabel(new QLabel(MenubarStrings::loading, this)),
      m_clearButton(new QPushButton(MenubarStrings::clearHistory, this))
{
    setObjectName(QStringLiteral("QVHistoryWindow"));
    setWindowTitle(MenubarStrings::uploadHistory);
    resize(initialSize);

    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(MenubarStrings::search);
    m_searchField->setClearButtonEnabled(true);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setStyleSheet(QStringLiteral("color: #7d858f;"));
    m_clearButton->setObjectName(QStringLiteral("clearButton"));

    // Parented to the list, so it lives as long as the view it paints; the pointer is kept to
    // connect its buttonClicked below.
    auto *delegate = new HistoryItemDelegate(m_tableView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(delegate);
    // Equal rows let the view lay out thousands of them without asking each for its size.
    m_tableView->setUniformItemSizes(true);
    // Moves without a pressed button reach the delegate, which shows the hovered row's buttons.
    m_tableView->setMouseTracking(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Right clicks go to the lambda below instead of a default menu.
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->setFrameShape(QFrame::NoFrame);
    // Parented to the view through its constructor, so it lives and dies with the list and needs
    // no other owner.
    new HistoryThumbnailHover(m_tableView);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 6);
    top->addWidget(m_searchField, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 6, 10, 10);
    bottom->addWidget(m_countLabel, 1);
    bottom->addWidget(m_clearButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_tableView, 1);
    layout->addLayout(bottom);

    connect(m_searchField, &QLineEdit::textChanged, this, &QVHistoryViewController::setSearchText);
    connect(m_clearButton, &QPushButton::clicked, this, &QVHistoryViewController::clearHistory);
    connect(m_tableView, &QListView::doubleClicked, this, &QVHistoryViewController::doubleClick);
    connect(delegate, &HistoryItemDelegate::buttonClicked, this, &QVHistoryViewController::buttonClicked);
    // Only rows whose record names a server path get a menu; a right click elsewhere does nothing.
    connect(m_tableView, &QListView::customContextMenuRequested, this, [this](QPoint position) {
        const QModelIndex index = m_tableView->indexAt(position);
        if (index.isValid() && index.data(HistoryModel::HasServerPathRole).toBool())
            showMenu(index.row(), m_tableView->viewport()->mapToGlobal(position));
    });
    // The reload is sent to the main thread with this window as context, so the model is reset
    // there whichever thread posts the event.
    m_reloadObserver =
        CoreEvents::onReloadHistory([this] { Dispatch::onMainThread([this] { reloadHistory(); }, this); });
}

QVHistoryViewController::~QVHistoryViewController() = default;

std::unique_ptr<QVWindowController> QVHistoryViewController::makeWindow(const ConnectionStore &connections)
{
    // The wrapper builds its own controller on the shared store, so the caller supplies only the
    // connections.
    return std::make_unique<HistoryWindow>(connections);
}

void QVHistoryViewController::showWindow()
{
    // Raising and activating bring an already open window to the front rather than only showing
    // it.
    show();
    raise();
    activateWindow();
}

void QVHistoryViewController::reloadHistory()
{
    // The count follows every reload, since the reset changed the row count.
    m_model->reload();
    showCount();
}

// An empty field is no search: every upload shows again.
void QVHistoryViewController::setSearchText(const QString &text)
{
    // When called from outside, the field is updated first; its textChanged runs this again with
    // the same text, and this equal-text check stops any further round.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    // isEmpty() holds for both null and empty strings, so either one is passed on as null, which
    // the model reads as list everything.
    m_model->search(text.isEmpty() ? QString() : text);
    showCount();
}

void QVHistoryViewController::showCount()
{
    const int count = m_model->rowCount();
    // For example, 3 rows fill 3 into the uploadsCount text; exactly 1 uses the singular text, and
    // 0 takes the plural form.
    m_countLabel->setText(count == 1 ? MenubarStrings::oneUpload : MenubarStrings::uploadsCount.arg(count));
}

void QVHistoryViewController::doubleClick(const QModelIndex &index)
{
    // A row whose payload cannot be decoded opens nothing.
    if (const std::optional<QVariantMap> record = m_model->record(index.row())) {
        const QUrl url((*record).value(UploadStrings::url).toString());
        // Only an absolute URL is opened; a relative or malformed value is ignored.
        if (url.isValid() && !url.isRelative())
            QDesktopServices::openUrl(url);
    }
}

void QVHistoryViewController::buttonClicked(const QModelIndex &index, HistoryItemDelegate::Button button,
                                            QPoint globalPosition)
{
    // An unreadable record ignores every button.
    const std::optional<QVariantMap> record = m_model->record(index.row());
    if (!record)
        return;
    switch (button) {
    case HistoryItemDelegate::Button::Copy:
        UploadActions::copyUrl(*record);
        break;
    case HistoryItemDelegate::Button::Menu:
        showMenu(index.row(), globalPosition);
        break;
    case HistoryItemDelegate::Button::Delete:
        // WhenUnsure leaves the question to needsConfirmation, which asks only for services that
        // do not report deletes, unless the user turned the question off.
        UploadActions::deleteFromServer(*record, UploadActions::Confirm::WhenUnsure);
        break;
    case HistoryItemDelegate::Button::None:
        break;
    }
}

void QVHistoryViewController::showMenu(int row, QPoint globalPosition)
{
    if (const std::optional<QVariantMap> record = m_model->record(row)) {
        // The menu deletes itself when hidden, so nothing here keeps it.
        QMenu *menu = UploadActions::menu(m_model->upload(row), *record, UploadActions::Confirm::WhenUnsure, this);
        // The stats items are placed by the "shareUrl" action that UploadActions::menu names.
        if (CloudStatsMenu::isShownFor(*record))
            CloudStatsMenu::insert(menu, menu->findChild<QAction *>(QStringLiteral("shareUrl")), *record,
                                   m_connections);
        menu->popup(globalPosition);
    }
}

void QVHistoryViewController::clearHistory()
{
    // Nothing is cleared while the isUploading setting is set; the alert asks the user to wait.
    if (SecureDefaults::shared().value(CoreSettings::isUploading)) {
        Alert::show({MenubarStrings::fileUploadInProgress, MenubarStrings::waitBeforeClearing, {QStringLiteral("OK")}});
        return;
    }
    m_store.clearDatabase();
    // Reloading before the alert leaves the empty list and a zero count behind it.
    reloadHistory();
    // Signed in to sync means a token in the keyring: the sheet says what stays on the service.
    Keychain::shared().password(
        SyncStrings::keychainService, SyncStrings::tokenAccount,
        [this](const KeychainResult &token) { showHistoryDeleted(token.ok() && !token.secret.isEmpty()); }, this);
}

void QVHistoryViewController::showHistoryDeleted(bool synced)
{
    // A signed-in user gets a second button that opens the sync web page; otherwise only Close is
    // offered.
    const AlertRequest deleted =
        synced ? AlertRequest{MenubarStrings::localHistoryDeleted, MenubarStrings::syncHistoryKept,
                              {MenubarStrings::close, MenubarStrings::goToSync}, true}
               : AlertRequest{MenubarStrings::historyDeleted, QString(), {MenubarStrings::close}, true};
    Alert::ask(
        deleted,
        [this, synced](int answer) {
            // Answer 1 is the second button, goToSync, which only the synced request has.
            if (synced && answer == 1)
                QDesktopServices::openUrl(QUrl(MenubarStrings::syncWebInterface));
            // Either answer closes the history window.
            close();
        },
        this);
}
