#pragma once

#include "upload/contract/ConnectionForm.h"
#include "upload/contract/ConnectorForm.h"

#include <QDialog>
#include <QHash>
#include <QList>

class ConnectionStore;
class ConnectorSignInPage;
class QFormLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;

// The sheet in which one connection is edited: a page per connection type, built from what each type declares
// (upload/contract/ConnectorForm.h), the type tabs, and the buttons that save, test, close and cancel. It only shows
// and collects; the connection pane decides.
class QVConnectionEditPanel : public QDialog
{
    Q_OBJECT
public:
    // The sign-in pages save into connections.
    QVConnectionEditPanel(ConnectionStore &connections, QWidget *parent);

    ConnectionForm form() const;
    void setForm(const ConnectionForm &form);

    // Shows the page, image and buttons of the type.
    void showConnection(const QString &type, const QString &name);
    // Selects the type's tab without reporting it as the user's choice; types without a tab leave the tabs alone.
    void selectTypeTab(const QString &type);
    // Puts the keyboard focus in the first field of the page shown; a page without fields leaves it alone.
    void focusFirstField();
    void setKeyTitles(const QString &privateKeyTitle, const QString &publicKeyTitle);
    void setControlsEnabled(bool enabled);
    void setTestEnabled(bool enabled);
    // The page of a type that signs in; null for other types.
    ConnectorSignInPage *signInPage(const QString &type) const;
    QList<ConnectorSignInPage *> signInPages() const;
    // Hides the sheet without asking the pane.
    void closeSheet();
    // While the keychain is waited for the sheet takes no input and, after a moment, says what it waits for.
    void setBusy(bool busy);

    // Esc and the window's close box cancel, like the Cancel button, unless the sheet is busy.
    void reject() override;

signals:
    void saveRequested();
    void doneRequested();
    void cancelRequested();
    void testRequested();
    void shortcutRequested();
    void helpRequested();
    void privateKeyRequested();
    void publicKeyRequested();
    void clearPrivateKeyRequested();
    void clearPublicKeyRequested();
    void typeTabChosen(const QString &type);

private:
    // A control that shows one value of the form.
    struct Control
    {
        ConnectorForm::Field::Kind kind;
        QString name;
        QWidget *widget;
    };

    QWidget *page(const QString &name, QFormLayout **layout);
    QWidget *buildPage(const QString &type, const ConnectorForm &form);
    void addField(QFormLayout *layout, const ConnectorForm::Field &field);
    QWidget *keyButtons();
    QWidget *buildButtons();
    QWidget *buildBusyRow();

    ConnectionStore &m_connections;
    QList<Control> m_fields;
    QList<QWidget *> m_controls;

    QWidget *m_content = nullptr;
    QWidget *m_busyRow = nullptr;
    QTimer *m_busyNotice = nullptr;
    bool m_busy = false;
    bool m_firstFieldFocus = false;
    QLabel *m_image = nullptr;
    QLabel *m_title = nullptr;
    QTabBar *m_tabView = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_privateKey = nullptr;
    QPushButton *m_publicKey = nullptr;
    QPushButton *m_testConnection = nullptr;
    QPushButton *m_saveButton = nullptr;
    bool m_selectingTab = false;
    QHash<QString, ConnectorSignInPage *> m_signInPages;
};
