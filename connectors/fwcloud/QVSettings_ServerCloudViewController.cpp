/*
 * Runs the sign-in page of a cloud connection: it shows the account state, opens the service's
 * site in a separate web window through WebWindowsClient, and reacts to that window's events. A
 * credentials event stores the token and e-mail in the connection and the ConnectionStore. A
 * shared manager then performs the API login on a low-priority background queue and reports back
 * on the main thread. There the page takes the updated connection, starts fetching upload keys in
 * the background and asks the editor to close. A delete event is parsed into a file and an
 * optional landing page, confirmed unless the question was turned off, and removed one name after
 * another.
 */
#include "connectors/fwcloud/QVSettings_ServerCloudViewController.h"

#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/fwcloud/FWCloudHosts.h"
#include "connectors/fwcloud/FWCloudSettings.h"
#include "connectors/fwcloud/QVFWCloudManager.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/app/BuildVersion.h"
#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpRequest.h"
#include "platform/base/Log.h"
#include "platform/process/WebWindowsProtocol.h"
#include "upload/contract/TestAndDeleteFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace Protocol = WebWindowsProtocol;

QVSettings_ServerCloudViewController::QVSettings_ServerCloudViewController(ConnectionStore &connections,
                                                                           QWidget *parent)
    : ConnectorSignInPage(parent),
      m_connections(connections)
{
    // Shows the signed-in state, and also the web-windows client's failure text, which stays until
    // the next showAccount call.
    m_account = new QLabel;
    m_account->setObjectName(QStringLiteral("cloudAccount"));
    m_account->setWordWrap(true);
    m_signIn = new QPushButton(QStringLiteral("Sign In…"));
    m_signIn->setObjectName(QStringLiteral("cloudSignIn"));
    // Without a stored token the sign-up page opens; with one, the in-app sign-in page opens.
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (m_connection.value(FWCloudFields::token).toString().isEmpty())
            loadSignupUrl();
        else
            loadLoggedInUrl();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_account);
    layout->addWidget(m_signIn, 0, Qt::AlignLeft);
    // windowEvent filters by window name, so events from other windows this client opens are
    // dropped there.
    connect(&m_webWindows, &WebWindowsClient::windowEvent, this, &QVSettings_ServerCloudViewController::windowEvent);
    connect(&m_webWindows, &WebWindowsClient::failed, m_account, &QLabel::setText);
    // The connection map is still empty here, so the page first shows the not-signed-in text.
    showAccount();
}

QVSettings_ServerCloudViewController::~QVSettings_ServerCloudViewController() = default;

void QVSettings_ServerCloudViewController::setConnection(const QVariantMap &connection)
{
    m_connection = connection;
    showAccount();
}

void QVSettings_ServerCloudViewController::showAccount()
{
    const QString email = m_connection.value(FWCloudFields::email).toString();
    // Both values are needed: an e-mail with an empty token still counts as signed out.
    const bool signedIn = !email.isEmpty() && !m_connection.value(FWCloudFields::token).toString().isEmpty();
    m_account->setText(signedIn ? QStringLiteral("Signed in to Ferrywing Cloud as %1.").arg(email)
                                : QStringLiteral("Sign in to Ferrywing Cloud, or create an account."));
    m_signIn->setText(signedIn ? QStringLiteral("Sign In Again…") : QStringLiteral("Sign In…"));
}

void QVSettings_ServerCloudViewController::loadSignupUrl()
{
    load(QStringLiteral("users/sign_up"));
}

void QVSettings_ServerCloudViewController::loadLoggedInUrl()
{
    load(QStringLiteral("api/v1/signin_from_app"));
}

// A new window each time: it starts without any of the site's cookies.
void QVSettings_ServerCloudViewController::load(const QString &path)
{
    resetWebview();
    const QString root = FWCloudHosts::siteRoot();
    // The headers are built from the connection as it is now, so a token saved later reaches only
    // windows opened afterwards.
    m_webWindows.open(signInWindow, {{Protocol::kind, Protocol::signIn},
                                     {Protocol::url, root + path},
                                     {Protocol::siteRoot, root},
                                     {Protocol::headers, requestHeaders()}});
}

void QVSettings_ServerCloudViewController::resetWebview()
{
    m_webWindows.close(signInWindow);
}

QJsonObject QVSettings_ServerCloudViewController::requestHeaders() const
{
    HttpRequest request;
    // The version header is always sent; Authorization is added only with a token, and the manager
    // then adds its vendor headers.
    request.headers.set(QStringLiteral("X-Ferrywing-Version"),
                        QStringLiteral("%1 %2").arg(BuildVersion::shortVersion(), BuildVersion::build()));
    const QString token = m_connection.value(FWCloudFields::token).toString();
    if (!token.isEmpty())
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Token %1").arg(token));
    QVFWCloudManager::addVendorHeadersToRequest(request);
    QJsonObject headers;
    // QJsonObject::insert replaces an existing name, so a repeated header name keeps only its last
    // value.
    for (const auto &[name, value] : request.headers.fields())
        headers.insert(name, value);
    return headers;
}

void QVSettings_ServerCloudViewController::windowEvent(const QString &window, const QJsonObject &event)
{
    // Event names other than credentials and cloudDelete are ignored as well.
    if (window != signInWindow)
        return;
    const QString name = event.value(Protocol::event).toString();
    if (name == Protocol::credentials)
        saveAndClose(event.value(Protocol::token).toString(), event.value(Protocol::email).toString());
    else if (name == Protocol::cloudDelete)
        jsDelete(event.value(Protocol::url).toString());
}

void QVSettings_ServerCloudViewController::saveAndClose(const QString &token, const QString &email)
{
    // With either value missing, the editor closes and nothing is stored.
    if (token.isEmpty() || email.isEmpty()) {
        emit closeRequested();
        return;
    }
    // The credentials are saved before the API login, so they stay stored even if that login
    // fails.
    m_connection.insert(FWCloudFields::token, token);
    m_connection.insert(FWCloudFields::email, email);
    saveConnection();
    std::optional<QVFWCloudManager> manager = QVFWCloudManager::initWithConnection(m_connection, &m_connections);
    // When no manager can be built from the connection, the page returns with the credentials
    // saved and the editor still open.
    if (!manager)
        return;
    // A shared copy keeps the manager alive for the background tasks, which may outlive this page.
    m_cloudManager = std::make_shared<QVFWCloudManager>(*manager);
    showActivity(true);
    // If the page is destroyed while the login runs, QPointer turns null and the result is
    // dropped.
    Dispatch::global(Dispatch::Priority::Low, [self = QPointer(this), manager = m_cloudManager] {
        const std::optional<Error> error = manager->performApiLogin();
        Dispatch::main([self, manager, error] {
            if (self)
                self->finishSignIn(*manager, error);
        });
    });
}

void QVSettings_ServerCloudViewController::finishSignIn(const QVFWCloudManager &manager,
                                                        const std::optional<Error> &error)
{
    showActivity(false);
    // On failure an alert is shown, the button is enabled again and the editor stays open.
    if (error) {
        Alert::show({QStringLiteral("Ferrywing was unable to authenticate with Ferrywing Cloud."),
                     QStringLiteral("Please make sure you're connected to the Internet. If you think this is an error, "
                                    "please submit the following error message to our support:\n\n%1")
                         .arg(error->description)});
        return;
    }
    // The page takes the manager's connection, the one the login worked on, in place of its own
    // copy.
    m_connection = manager.connection();
    // The editor closes without waiting for the upload keys.
    Dispatch::global(Dispatch::Priority::Low, [manager = m_cloudManager] { manager->fetchUploadKeys(); });
    resetWebview();
    emit closeRequested();
}

void QVSettings_ServerCloudViewController::saveConnection()
{
    // A connection still named with the default new name is renamed to the e-mail; a name the user
    // chose is kept.
    if (m_connection.value(CoreStrings::name).toString() == ConnectionFields::newConnectionName
        && !m_connection.value(FWCloudFields::email).toString().isEmpty())
        m_connection.insert(CoreStrings::name, m_connection.value(FWCloudFields::email));
    m_connections.saveConnection(m_connection.value(CoreStrings::key).toString(), m_connection);
    showAccount();
}

void QVSettings_ServerCloudViewController::showActivity(bool active)
{
    // Disabling the button keeps a second login from starting while one is running.
    m_signIn->setEnabled(!active);
    if (active)
        m_account->setText(QStringLiteral("Signing in to Ferrywing Cloud…"));
    else
        showAccount();
}

bool QVSettings_ServerCloudViewController::jsDelete(const QString &url)
{
    FW_LOG_INFO(QStringLiteral("Ferrywing Cloud Delete: %1").arg(url));
    QString file;
    QString landingPage;
    // Items are fully decoded; if a name repeats, its last value wins.
    for (const auto &[name, value] : QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("file"))
            file = value;
        else if (name == QLatin1String("landingpage"))
            landingPage = value;
    }
    // A landing page alone names no file to show or to delete first.
    if (file.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Invalid URL for deletion: %1").arg(url));
        return false;
    }
    if (SecureDefaults::shared().value(FWCloudSettings::suppressFWCloudDeletionAlert))
        deleteFile(file, landingPage);
    else
        askToDelete(file, landingPage);
    return true;
}

void QVSettings_ServerCloudViewController::askToDelete(const QString &file, const QString &landingPage)
{
    auto *question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete file from Ferrywing Cloud?"),
                                     QStringLiteral("Delete file from Ferrywing Cloud?"), QMessageBox::NoButton, this);
    // The dialog deletes itself when closed, and open() does not block, so the answer arrives
    // through finished.
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The name shown is landingPage and file joined with nothing between them.
    question->setInformativeText(QStringLiteral("The file %1 cannot be downloaded anymore once it has been deleted. "
                                                "You cannot undo this.")
                                     .arg(landingPage + file));
    QPushButton *remove = question->addButton(QStringLiteral("Delete from Ferrywing Cloud"), QMessageBox::AcceptRole);
    question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto *suppress = new QCheckBox(QStringLiteral("Do not show this message again"));
    question->setCheckBox(suppress);
    connect(question, &QDialog::finished, this, [this, question, remove, suppress, file, landingPage] {
        // Cancel or closing the dialog deletes nothing, and the checkbox is then not stored.
        if (question->clickedButton() != remove)
            return;
        if (suppress->isChecked())
            SecureDefaults::shared().setValue(FWCloudSettings::suppressFWCloudDeletionAlert, true);
        deleteFile(file, landingPage);
    });
    question->open();
}

// The file inside the page's folder first, then the folder, each once the one before has ended.
void QVSettings_ServerCloudViewController::deleteFile(const QString &file, const QString &landingPage)
{
    // For file "f" and landing page "p" the names are "pf" and then "p"; without a landing page
    // only "f" is deleted.
    const QStringList names = landingPage.isEmpty() ? QStringList{file} : QStringList{landingPage + file, landingPage};
    // The key is read now, so later changes to m_connection do not redirect the deletes.
    deleteInTurn(names, m_connection.value(CoreStrings::key).toString());
}

void QVSettings_ServerCloudViewController::deleteInTurn(QStringList names, const QString &connectionKey)
{
    if (names.isEmpty())
        return;
    const QString name = names.takeFirst();
    // The callback ignores its result, so the next name is deleted even if this one failed; it
    // captures copies and calls a static method, so it does not depend on the page.
    TestAndDeleteFrame::deleteUpload({name}, connectionKey,
                                     [names, connectionKey](bool) { deleteInTurn(names, connectionKey); });
}
