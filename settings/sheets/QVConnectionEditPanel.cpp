/*
 * Builds a window-modal sheet for editing one connection from what the connector registry
 * declares. For each descriptor it adds a type tab if the form names one, and a page of controls
 * if the form names a page. Each control that holds a value is recorded in m_fields with its kind
 * and name, and form() and setForm() walk that list to move values between the widgets and a
 * ConnectionForm. m_controls also holds the key and action buttons, so setControlsEnabled can
 * switch them all together. Every button only emits a signal; showConnection picks the page and
 * buttons, and setBusy blocks input while the keyring is waited for.
 */
#include "settings/sheets/QVConnectionEditPanel.h"

#include "settings/SettingsImages.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/ConnectorSignInPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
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

using Kind = ConnectorForm::Field::Kind;
namespace ToolTip = SettingsStrings::ToolTip;
namespace Editor = SettingsStrings::Editor;

namespace {

// Used both for the label's fixed size and for the pixmap asked of SettingsImages, so the image
// fills the label exactly.
constexpr int imageSize = 48;

// The tab that turns a connection into the type given; -1 for a type without one.
int tabIndex(const QTabBar &tabBar, const QString &type)
{
    // Matches the type stored as tab data in the constructor, not the visible title; a type whose
    // descriptor has an empty typeTab never got a tab and so yields -1.
    for (int i = 0; i < tabBar.count(); ++i) {
        if (tabBar.tabData(i).toString() == type)
            return i;
    }
    return -1;
}

// Keeps the declared order, so combo-box index i is choice i; form() and setForm() exchange
// choices by that index, not by name.
QStringList choiceNames(const QList<ConnectorForm::Choice> &choices)
{
    QStringList names;
    for (const ConnectorForm::Choice &choice : choices)
        names << choice.name;
    return names;
}

// Headlines get the field's name as object name, but addField returns before recording them, so
// form() never reads them.
QLabel *hint(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

}

QVConnectionEditPanel::QVConnectionEditPanel(ConnectionStore &connections, QWidget *parent)
    : QDialog(parent),
      m_connections(connections)
{
    setObjectName(QStringLiteral("editPanel"));
    // Window-modal blocks only the parent window, not the rest of the application.
    setWindowModality(Qt::WindowModal);

    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("currentConnectionImage"));
    m_image->setFixedSize(imageSize, imageSize);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("connectionTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is bold and 1.25 times the default point size; for example, a 10 pt default
    // becomes 12.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    auto *header = new QHBoxLayout;
    header->addWidget(m_image);
    header->addWidget(m_title, 1);

    m_tabView = new QTabBar;
    m_tabView->setObjectName(QStringLiteral("tabView"));
    // Tabs keep their natural width instead of filling the row, which lets the layout centre the
    // bar.
    m_tabView->setExpanding(false);
    m_tabView->setDrawBase(false);
    // The tabs that change a connection's type, in the registry's order.
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (!descriptor.form.typeTab.isEmpty())
            m_tabView->setTabData(m_tabView->addTab(descriptor.form.typeTab), descriptor.type);
    }
    // m_selectingTab is true only inside selectTypeTab, so tab changes made by code are not
    // reported as the user's choice; index -1 comes when the bar has no current tab.
    connect(m_tabView, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_selectingTab && index >= 0)
            emit typeTabChosen(m_tabView->tabData(index).toString());
    });

    m_pages = new QStackedWidget;
    // Each page's object name is its form.page, which showConnection searches for among the
    // stack's direct children.
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (!descriptor.form.page.isEmpty())
            m_pages->addWidget(buildPage(descriptor.type, descriptor.form));
    }

    // Everything except the busy row sits in m_content, so setBusy can disable all of it while the
    // busy row stays readable.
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
    // A range of 0 to 0 makes QProgressBar show an indeterminate busy indicator instead of a
    // percentage.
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
    // The busy row appears only if setBusy(true) lasts longer than 250 ms; setBusy(false) stops
    // the timer before it fires.
    m_busyNotice->setInterval(250);
    connect(m_busyNotice, &QTimer::timeout, m_busyRow, &QWidget::show);
    return m_busyRow;
}

// Returns the page and hands back its form layout through the out-parameter, so buildPage can add
// rows to it.
QWidget *QVConnectionEditPanel::page(const QString &name, QFormLayout **layout)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    *layout = new QFormLayout(view);
    (*layout)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    (*layout)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return view;
}

QWidget *QVConnectionEditPanel::buildPage(const QString &type, const ConnectorForm &form)
{
    QFormLayout *layout;
    QWidget *view = page(form.page, &layout);
    for (const ConnectorForm::Field &field : form.fields)
        addField(layout, field);
    // The sign-in page takes a whole row below the declared fields and is kept by type; a second
    // page for the same type would replace the first in the hash.
    if (form.signInPage) {
        ConnectorSignInPage *signIn = form.signInPage(m_connections);
        layout->addRow(signIn);
        m_signInPages.insert(type, signIn);
    }
    return view;
}

// Key files and headlines return early, so they never enter m_fields and carry no form value; the
// key buttons reach m_controls through keyButtons instead.
void QVConnectionEditPanel::addField(QFormLayout *layout, const ConnectorForm::Field &field)
{
    QWidget *control = nullptr;
    switch (field.kind) {
    case Kind::Text:
    // Text and secret fields share a line edit; a secret only masks what is typed.
    case Kind::Secret: {
        auto *edit = new QLineEdit;
        if (field.kind == Kind::Secret)
            edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(field.placeholder);
        layout->addRow(field.label, edit);
        control = edit;
        break;
    }
    case Kind::Flag:
        control = new QCheckBox(field.label);
        layout->addRow(QString(), control);
        break;
    case Kind::Choice: {
        auto *box = new QComboBox;
        box->addItems(choiceNames(field.choices));
        // Starts with nothing selected, so the box stays empty until setForm gives it an index.
        box->setCurrentIndex(-1);
        layout->addRow(field.label, box);
        control = box;
        break;
    }
    case Kind::KeyFiles:
        layout->addRow(field.label, keyButtons());
        return;
    case Kind::Headline:
        layout->addRow(hint(field.label, field.name));
        return;
    }
    // Each value control takes the field's name as object name, which matches the name form()
    // stores its value under.
    control->setObjectName(field.name);
    control->setToolTip(field.toolTip);
    // m_fields serves value exchange and focus; m_controls serves enabling and disabling.
    m_fields << Control{field.kind, field.name, control};
    m_controls << control;
}

QWidget *QVConnectionEditPanel::keyButtons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button is passed by reference, so m_privateKey and m_publicKey are set for setKeyTitles.
    // chosen and cleared are the panel's own signals; connecting a click to them relays it as that
    // signal.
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
        // Both the key button and its clear button are disabled along with the other controls.
        m_controls << button << clear;
    };
    addKey(m_privateKey, "privateKey", "privateDeleteButton", Editor::privateKeyTitle, ToolTip::privateKey,
           &QVConnectionEditPanel::privateKeyRequested, &QVConnectionEditPanel::clearPrivateKeyRequested);
    addKey(m_publicKey, "publicKey", "publicDeleteButton", Editor::publicKeyTitle, ToolTip::publicKey,
           &QVConnectionEditPanel::publicKeyRequested, &QVConnectionEditPanel::clearPublicKeyRequested);
    return row;
}

QWidget *QVConnectionEditPanel::buildButtons()
{
    // Inside the sheet from the start, so that Done becomes its default button: Return in a field means Done.
    auto *row = new QWidget(this);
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
    connect(done, &QPushButton::clicked, this, &QVConnectionEditPanel::doneRequested);
    layout->addWidget(help);
    layout->addWidget(m_testConnection);
    layout->addWidget(shortcut);
    layout->addWidget(m_saveButton);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(done);
    done->setDefault(true);
    // Help, Cancel and Done stay out of m_controls, so setControlsEnabled(false) still lets the
    // user close the sheet or ask for help.
    m_controls << m_testConnection << shortcut << m_saveButton;
    return row;
}

// Dispatches on the recorded kind: a flag counts as set only when fully checked, a choice is
// stored as its combo index (-1 when none), and text and secret fields both fall through to the
// line-edit branch.
ConnectionForm QVConnectionEditPanel::form() const
{
    ConnectionForm form;
    for (const Control &field : m_fields) {
        if (field.kind == Kind::Flag)
            form.setFlag(field.name, static_cast<QCheckBox *>(field.widget)->checkState() == Qt::Checked);
        else if (field.kind == Kind::Choice)
            form.setChoice(field.name, static_cast<QComboBox *>(field.widget)->currentIndex());
        else
            form.setText(field.name, static_cast<QLineEdit *>(field.widget)->text());
    }
    return form;
}

// Mirrors form(): each recorded control reads its value from the form under its own name, with the
// same cast per kind.
void QVConnectionEditPanel::setForm(const ConnectionForm &form)
{
    for (const Control &field : m_fields) {
        if (field.kind == Kind::Flag)
            static_cast<QCheckBox *>(field.widget)->setChecked(form.flag(field.name));
        else if (field.kind == Kind::Choice)
            static_cast<QComboBox *>(field.widget)->setCurrentIndex(form.choice(field.name));
        else
            static_cast<QLineEdit *>(field.widget)->setText(form.text(field.name));
    }
}

// Finds the type's page by its object name among the stack's direct children; for a type with no
// page, view stays null, the stack is hidden, and Save and Test are hidden too.
void QVConnectionEditPanel::showConnection(const QString &type, const QString &name)
{
    const ConnectorForm form = ConnectorRegistry::shared().descriptor(type).form;
    QWidget *view =
        form.page.isEmpty() ? nullptr : m_pages->findChild<QWidget *>(form.page, Qt::FindDirectChildrenOnly);
    m_pages->setVisible(view != nullptr);
    if (view)
        m_pages->setCurrentWidget(view);
    m_image->setPixmap(SettingsImages::connectionImage(type, imageSize));
    m_title->setText(name);
    setWindowTitle(name);
    // The tab bar is hidden whenever the shown type has no tab of its own.
    m_tabView->setVisible(tabIndex(*m_tabView, type) >= 0);
    // Save and test of a page that signs in come with its sign-in.
    const bool formType = !form.signInPage && view;
    m_saveButton->setVisible(formType);
    m_testConnection->setVisible(formType);
}

ConnectorSignInPage *QVConnectionEditPanel::signInPage(const QString &type) const
{
    // QHash::value returns a null pointer for a type without a sign-in page.
    return m_signInPages.value(type);
}

QList<ConnectorSignInPage *> QVConnectionEditPanel::signInPages() const
{
    return m_signInPages.values();
}

void QVConnectionEditPanel::selectTypeTab(const QString &type)
{
    const int index = tabIndex(*m_tabView, type);
    if (index < 0)
        return;
    // currentChanged fires synchronously inside setCurrentIndex, so the lambda sees the flag set
    // and emits nothing.
    m_selectingTab = true;
    m_tabView->setCurrentIndex(index);
    m_selectingTab = false;
}

void QVConnectionEditPanel::focusFirstField()
{
    // The request is remembered first; while busy it stays pending and setBusy(false) calls back
    // here to finish it.
    m_firstFieldFocus = true;
    // A sheet that waits for the keyring takes no focus: the field gets it once the sheet takes input again.
    if (m_busy)
        return;
    m_firstFieldFocus = false;
    // With the stack hidden there is no page, so the loop matches nothing. Fields are tried in
    // declared order across all pages; the first enabled one on the current page gets the focus.
    const QWidget *page = m_pages->isVisible() ? m_pages->currentWidget() : nullptr;
    for (const Control &field : m_fields) {
        if (page && page->isAncestorOf(field.widget) && field.widget->isEnabled()) {
            field.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void QVConnectionEditPanel::setKeyTitles(const QString &privateKeyTitle, const QString &publicKeyTitle)
{
    m_privateKey->setText(privateKeyTitle);
    m_publicKey->setText(publicKeyTitle);
}

void QVConnectionEditPanel::setControlsEnabled(bool enabled)
{
    // Covers the value fields, key buttons, Test, Shortcut and Save, and nothing else.
    for (QWidget *control : m_controls)
        control->setEnabled(enabled);
}

void QVConnectionEditPanel::setTestEnabled(bool enabled)
{
    m_testConnection->setEnabled(enabled);
}

void QVConnectionEditPanel::closeSheet()
{
    // Calls the base class directly, bypassing the override below, so closing here emits no
    // cancelRequested.
    QDialog::reject();
}

void QVConnectionEditPanel::setBusy(bool busy)
{
    m_busy = busy;
    // Disabling the parent disables every child at once without touching their own enabled states,
    // so setControlsEnabled choices survive a busy period.
    m_content->setEnabled(!busy);
    if (busy) {
        m_busyNotice->start();
    } else {
        m_busyNotice->stop();
        // The row is hidden here because the timer may already have shown it.
        m_busyRow->hide();
        if (m_firstFieldFocus)
            focusFirstField();
    }
}

// Never closes the dialog itself; it only emits cancelRequested, and the listener decides whether
// to close the sheet.
void QVConnectionEditPanel::reject()
{
    // Cancelling now would undo the connection while its save is still under way.
    if (!m_busy)
        emit cancelRequested();
}
