#pragma once

#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveSignIn.h"
#include "upload/contract/ConnectorSignInPage.h"

#include <memory>

class ConnectionStore;
class QLabel;
class QPushButton;

// The Drive page of the connection editor: who is signed in, Sign In… (in the browser, while a dialog waits),
// Sign Out, and the connection test once signed in.
class QVSettings_ServerDrivePanel : public ConnectorSignInPage
{
    Q_OBJECT
public:
    // How the sign-in reaches the browser; tests put a stand-in there.
    using SignInFactory = std::function<std::shared_ptr<GoogleDriveSignIn>()>;

    explicit QVSettings_ServerDrivePanel(ConnectionStore &connections, QWidget *parent = nullptr);

    // The connection being edited; reads its sign-in without waiting and shows it once the keyring has answered.
    void setConnection(const QVariantMap &connection) override;
    // Until it is signed in.
    std::optional<AlertRequest> closeRefusal() const override;
    bool isSignedIn() const { return m_driveController.isSignedIn(); }
    void setSignInFactory(SignInFactory factory) { m_signInFactory = std::move(factory); }

    // Shows the sign-in state: the account and Sign Out and the test, or the hint and Sign In….
    void setUpDrivePanel();
    void signInAction();
    void signOutAction();

private:
    void signInFinished(const GoogleDriveSignIn::Result &result);
    void nameAfterAccount(const QString &email);

    ConnectionStore &m_connections;
    GoogleDriveClient m_driveController;
    SignInFactory m_signInFactory;
    QLabel *m_driveHint = nullptr;
    QPushButton *m_driveSignIn = nullptr;
    QPushButton *m_driveSignOut = nullptr;
    QPushButton *m_driveTestConnection = nullptr;
};
