/*
 * Builds the Drive page of the connection editor, with a hint label and Sign In, Sign Out and Test
 * Connection buttons whose visibility follows the controller's sign-in state. Sign-in runs the
 * factory's GoogleDriveSignIn on a global queue while a window-modal progress dialog waits. The
 * result comes back on the main thread through QPointer guards, and the controller's takeSignIn
 * receives the token. Its callback either signs out and alerts on a keychain error, or names a
 * still-default connection after the account. setUpDrivePanel runs again after every change of
 * state.
 */
#include "connectors/googledrive/QVSettings_ServerDrivePanel.h"

#include "core/CoreStrings.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionStore.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The same alert title serves a failed sign-in and a keychain failure after sign-in.
const QString unableToAuthenticate = QStringLiteral("Ferrywing was unable to authenticate with Google Drive.");
const QString signedOut =
    QStringLiteral("Ferrywing is able to use Google Drive as storage for your uploads.\nSign in to allow Ferrywing to "
                   "upload to your Google Drive.");

// The button starts without a parent; the layouts below place it in the panel, which then owns it.
QPushButton *button(const QString &title, const char *name)
{
    auto *created = new QPushButton(title);
    created->setObjectName(QString::fromLatin1(name));
    return created;
}

}

QVSettings_ServerDrivePanel::QVSettings_ServerDrivePanel(ConnectionStore &connections, QWidget *parent)
    : ConnectorSignInPage(parent),
      m_connections(connections),
      m_signInFactory([] { return std::make_shared<GoogleDriveSignIn>(); })
{
    setObjectName(QStringLiteral("drivePanelContent"));
    m_driveHint = new QLabel;
    m_driveHint->setObjectName(QStringLiteral("driveHint"));
    m_driveHint->setWordWrap(true);
    m_driveSignIn = button(QStringLiteral("Sign In\u2026"), "driveSignIn");
    m_driveSignOut = button(QStringLiteral("Sign Out"), "driveSignOut");
    m_driveTestConnection = button(QStringLiteral("Test Connection"), "driveTestConnection");
    connect(m_driveSignIn, &QPushButton::clicked, this, &QVSettings_ServerDrivePanel::signInAction);
    connect(m_driveSignOut, &QPushButton::clicked, this, &QVSettings_ServerDrivePanel::signOutAction);
    connect(m_driveTestConnection, &QPushButton::clicked, this, &QVSettings_ServerDrivePanel::testRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_driveSignIn);
    buttons->addWidget(m_driveSignOut);
    buttons->addWidget(m_driveTestConnection);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_driveHint);
    layout->addLayout(buttons);
    // Shows the state before any connection is set.
    setUpDrivePanel();
}

void QVSettings_ServerDrivePanel::setConnection(const QVariantMap &connection)
{
    // The controller calls back to refresh the panel once the keyring answers, with the panel as
    // the callback's context. The direct call right after shows what is known at once.
    m_driveController.setConnection(connection, [this] { setUpDrivePanel(); }, this);
    setUpDrivePanel();
}

std::optional<AlertRequest> QVSettings_ServerDrivePanel::closeRefusal() const
{
    // Closing is refused only while signed out.
    if (isSignedIn())
        return std::nullopt;
    return AlertRequest{QStringLiteral("Please sign in to Google Drive first."),
                        QStringLiteral("A Google Drive connection can be saved once Ferrywing is signed in to your "
                                       "Google Drive. Sign in, or cancel to discard the connection.")};
}

void QVSettings_ServerDrivePanel::setUpDrivePanel()
{
    // Sign In and Sign Out are never visible together, and Test Connection shows only when signed
    // in.
    const bool signedIn = m_driveController.isSignedIn();
    m_driveSignIn->setVisible(!signedIn);
    m_driveSignOut->setVisible(signedIn);
    m_driveTestConnection->setVisible(signedIn);
    if (signedIn) {
        // When signed in, the hint shows the account name, centred; when signed out, it shows the
        // left-aligned hint text.
        m_driveHint->setText(QStringLiteral("You are currently signed in to Google Drive as:\n%1")
                                 .arg(m_driveController.signedInUsername()));
        m_driveHint->setAlignment(Qt::AlignCenter);
    } else {
        m_driveHint->setText(signedOut);
        m_driveHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void QVSettings_ServerDrivePanel::signInAction()
{
    // The sign-in is shared by the dialog's handlers and the worker task, so it lives as long as
    // any of them holds it.
    const std::shared_ptr<GoogleDriveSignIn> signIn = m_signInFactory();
    auto *waiting = new QProgressDialog(QStringLiteral("Waiting for you to sign in to Google Drive in your browser\u2026"),
                                        QStringLiteral("Cancel"), 0, 0, this);
    waiting->setObjectName(QStringLiteral("driveSignInWaiting"));
    waiting->setWindowModality(Qt::WindowModal);
    waiting->setMinimumDuration(0);
    waiting->setAttribute(Qt::WA_DeleteOnClose);
    // The Cancel button cancels the running sign-in.
    connect(waiting, &QProgressDialog::canceled, this, [signIn] { signIn->cancel(); });
    // Closing the window closes the dialog too: the sign-in would otherwise wait for the browser to the end.
    connect(waiting, &QObject::destroyed, [signIn] { signIn->cancel(); });
    waiting->show();
    // While run blocks on the worker, the panel or the dialog may be destroyed; the QPointers let
    // the main-thread step skip whichever is gone.
    Dispatch::global(Dispatch::Priority::Low, [signIn, panel = QPointer<QVSettings_ServerDrivePanel>(this),
                                               dialog = QPointer<QProgressDialog>(waiting)] {
        const GoogleDriveSignIn::Result result = signIn->run();
        // The result is copied into the main-thread task, so the worker's copy is not touched
        // after this point.
        Dispatch::main([panel, dialog, result] {
            if (dialog)
                dialog->close();
            if (panel)
                panel->signInFinished(result);
        });
    });
}

void QVSettings_ServerDrivePanel::signInFinished(const GoogleDriveSignIn::Result &result)
{
    // A cancelled sign-in ends quietly, with no alert.
    if (result.cancelled())
        return;
    if (result.token) {
        // The callback receives the keychain error text, which is empty when storing the token
        // worked. The panel is its context, and the e-mail is copied in so it outlasts result.
        m_driveController.takeSignIn(
            *result.token,
            [this, email = result.token->email](const QString &keychainError) {
                if (!keychainError.isEmpty()) {
                    // The controller signs out before the alert; setUpDrivePanel below then shows
                    // whatever state the controller is left in.
                    m_driveController.signOut();
                    Alert::show({unableToAuthenticate, keychainError});
                } else {
                    nameAfterAccount(email);
                }
                setUpDrivePanel();
            },
            this);
        return;
    }
    // Neither cancelled nor given a token: the alert carries the sign-in's error description.
    Alert::show({unableToAuthenticate,
                QStringLiteral("Please make sure you've allowed Ferrywing to access your Google Drive when asked for "
                               "it. If you think this is an error, please submit the following error message to our "
                               "support:\n\n%1")
                    .arg(result.error.description)});
}

// As a product-cloud connection does, a new one takes the account's address for its name.
void QVSettings_ServerDrivePanel::nameAfterAccount(const QString &email)
{
    // The stored copy is read by the edited connection's key, so a name saved meanwhile is seen.
    const QString key = m_driveController.connection().value(CoreStrings::key).toString();
    QVariantMap stored = m_connections.getConnectionWithKey(key);
    // Only a connection that still has the default new-connection name is renamed, and only when
    // the account gave an e-mail address; a name the user chose stays.
    if (email.isEmpty() || stored.value(CoreStrings::name).toString() != ConnectionFields::newConnectionName)
        return;
    // The name comes from distinctName, which receives the e-mail address and this connection's
    // key.
    stored.insert(CoreStrings::name, m_connections.distinctName(email, key));
    m_connections.saveConnection(key, stored);
}

void QVSettings_ServerDrivePanel::signOutAction()
{
    // After signing out, the panel shows Sign In and the hint again.
    m_driveController.signOut();
    setUpDrivePanel();
}
