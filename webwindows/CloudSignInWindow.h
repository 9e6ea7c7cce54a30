#pragma once

#include <QJsonObject>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

// The product cloud's web site in a window of its own, where the user signs up or signs in. The site hands the
// account's token and e-mail address in the response headers "x-ferrywing-token" and "x-ferrywing-email"; once both
// came, Save hands them back. Every window starts without cookies (a profile of its own, kept in memory) and sends
// the program's headers to the site's own origin only. Other sites open in the browser when the user agrees, except
// the payment and analytics services the site uses. The site's pages may ask through "FerrywingMac.delete(url)"
// for an uploaded file to be deleted.
class CloudSignInWindow : public QWidget
{
    Q_OBJECT
public:
    // options: url (where to start), siteRoot, headers.
    explicit CloudSignInWindow(const QJsonObject &options, QWidget *parent = nullptr);
    ~CloudSignInWindow() override;

    QWebEngineView *view() const { return m_view; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *paymentHint() const { return m_paymentHint; }

    // Whether the window may show the address itself.
    static bool isAllowed(const QUrl &url, const QUrl &siteRoot);
    // An address of the payment service, on whose pages there is nothing to save.
    static bool isPaymentPage(const QUrl &url);

signals:
    void saved(const QString &token, const QString &email);
    void closed();
    void loaded(bool ok);
    void deleteRequested(const QString &url);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void finishLoad(bool ok);
    void readCredentials();
    void setActivity(bool active);
    void installBridge();

    QUrl m_siteRoot;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QProgressBar *m_activity = nullptr;
    QLabel *m_paymentHint = nullptr;
    QPushButton *m_save = nullptr;
    QString m_token;
    QString m_email;
};
