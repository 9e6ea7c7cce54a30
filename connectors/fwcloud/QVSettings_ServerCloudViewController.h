#pragma once

#include "platform/base/Error.h"
#include "upload/contract/ConnectorSignInPage.h"
#include "platform/process/WebWindowsClient.h"

#include <QJsonObject>

#include <memory>
#include <optional>

class ConnectionStore;
class QLabel;
class QPushButton;
class QVFWCloudManager;

// The sign-in of a "fwcloud" connection. On "Sign In…" the product cloud's site opens in a window of the web-windows
// program, at the sign-up page, or at the in-app sign-in page for a connection that has a token. Its Save hands over the token
// and e-mail address the site sent; they are stored with the connection, the account is signed in through the API,
// its upload keys are fetched and the editor closes. The site's pages may also ask for uploaded files to be deleted.
class QVSettings_ServerCloudViewController : public ConnectorSignInPage
{
    Q_OBJECT
public:
    static inline const QString signInWindow = QStringLiteral("cloudSignIn");

    // A sign-in is saved into connections.
    explicit QVSettings_ServerCloudViewController(ConnectionStore &connections, QWidget *parent = nullptr);
    ~QVSettings_ServerCloudViewController() override;

    void setConnection(const QVariantMap &connection) override;
    const QVariantMap &connection() const { return m_connection; }
    WebWindowsClient &webWindows() { return m_webWindows; }

    // The sign-up page without a token, the in-app sign-in page with one; each time without the site's cookies.
    void loadSignupUrl();
    void loadLoggedInUrl();
    // Closes the site's window.
    void resetWebview();
    void editorClosed() override { resetWebview(); }
    // The headers the site's own requests carry.
    QJsonObject requestHeaders() const;

    // What Save does with the values the site sent.
    void saveAndClose(const QString &token, const QString &email);
    // A delete the site asked for: url's query names "file" and "landingpage". False when it names no file; else
    // the file is deleted, once the user agrees unless the user turned the question off.
    bool jsDelete(const QString &url);

private:
    void load(const QString &path);
    void finishSignIn(const QVFWCloudManager &manager, const std::optional<Error> &error);
    void saveConnection();
    void askToDelete(const QString &file, const QString &landingPage);
    void deleteFile(const QString &file, const QString &landingPage);
    static void deleteInTurn(QStringList names, const QString &connectionKey);
    void showActivity(bool active);
    void showAccount();
    void windowEvent(const QString &window, const QJsonObject &event);

    ConnectionStore &m_connections;
    QVariantMap m_connection;
    WebWindowsClient m_webWindows;
    std::shared_ptr<QVFWCloudManager> m_cloudManager;
    QLabel *m_account = nullptr;
    QPushButton *m_signIn = nullptr;
};
