/*
 * Hosts the cloud site's sign-in pages in a window with its own off-the-record profile.
 * HeaderInterceptor adds the client's headers to same-origin requests, and SignInPage lets only
 * allowed addresses load, offering the rest to the browser. installBridge injects the channel
 * library and bridgeScript so the site's pages can call jsDelete, which reaches deleteRequested.
 * After each load on the site's origin, readCredentials replays the page request in JavaScript to
 * read the token and e-mail headers. finishLoad keeps Save disabled on payment pages and until
 * both credentials are known.
 */
#include "webwindows/CloudSignInWindow.h"

#include "platform/process/WebWindowsProtocol.h"

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// The site's partners, shown inside the window: the payment processor, the payment service and the analytics.
const QString paymentProcessor = QStringLiteral("stripe.com");
const QString paymentService = QStringLiteral("paypal.com");
const QString analytics = QStringLiteral("plausible.io");

bool sameOrigin(const QUrl &url, const QUrl &root)
{
    return url.scheme() == root.scheme() && url.host() == root.host() && url.port() == root.port();
}

// The domain itself or a host under it, over HTTPS.
bool isUnder(const QUrl &url, const QString &domain)
{
    const QString host = url.host();
    // The leading dot stops suffix matches: with domain "b.io", "a.b.io" passes but "ab.io" does
    // not, and plain http never passes.
    return url.scheme() == QLatin1String("https")
        && (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

// The site's pages read the headers of the site's own responses; a copy of the page's request, sent from the page,
// carries the same cookies and headers and so gets the same answer.
const QString readHeadersScript = QStringLiteral(
    "(function () {"
    "  var request = new XMLHttpRequest();"
    "  request.open('GET', location.href, false);"
    "  try { request.send(); } catch (e) { return ['', '']; }"
    "  return [request.getResponseHeader('x-ferrywing-token') || '',"
    "          request.getResponseHeader('x-ferrywing-email') || ''];"
    "})()");

// "FerrywingMac.delete(url)" for the site's pages; the request goes on once the channel is up.
const QString bridgeScript = QStringLiteral(
    "(function () {"
    "  var pending = [], bridge = null;"
    "  window.FerrywingMac = { delete: function (url) {"
    "    if (bridge) bridge.jsDelete(String(url)); else pending.push(String(url));"
    "    return true; } };"
    "  new QWebChannel(qt.webChannelTransport, function (channel) {"
    "    bridge = channel.objects.bridge;"
    "    pending.forEach(function (url) { bridge.jsDelete(url); });"
    "    pending = [];"
    "  });"
    "})();");

// The program's headers, on requests to the site's own origin only: the token never reaches the partners.
class HeaderInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    HeaderInterceptor(const QUrl &siteRoot, const QJsonObject &headers, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_siteRoot(siteRoot), m_headers(headers)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!sameOrigin(info.requestUrl(), m_siteRoot))
            return;
        for (auto header = m_headers.constBegin(); header != m_headers.constEnd(); ++header)
            info.setHttpHeader(header.key().toUtf8(), header.value().toString().toUtf8());
    }

private:
    const QUrl m_siteRoot;
    const QJsonObject m_headers;
};

// Navigation stays on the allowed sites; other links are offered to the browser.
class SignInPage : public QWebEnginePage
{
public:
    SignInPage(QWebEngineProfile *profile, const QUrl &siteRoot, QWidget *view)
        : QWebEnginePage(profile, view), m_siteRoot(siteRoot), m_view(view)
    {
    }

protected:
    // Navigation type and main-frame flag are ignored: every request is judged by its address
    // alone.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (CloudSignInWindow::isAllowed(url, m_siteRoot))
            return true;
        qWarning("Ignoring URL: %s", qPrintable(url.toString()));
        offerToBrowser(url);
        return false;
    }

private:
    // Asked without waiting, so the program goes on taking the tray program's commands meanwhile.
    void offerToBrowser(const QUrl &url)
    {
        const QString title = QStringLiteral("Ferrywing Cloud attempts to open a foreign URL, do you want to open it "
                                             "in your brower?");
        auto *question = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, m_view);
        question->setObjectName(QStringLiteral("foreignUrlQuestion"));
        question->setAttribute(Qt::WA_DeleteOnClose);
        question->setInformativeText(url.toString());
        QPushButton *cancel = question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton *open = question->addButton(QStringLiteral("Open in Browser"), QMessageBox::AcceptRole);
        question->setDefaultButton(cancel);
        // Only the Open button opens the URL; Cancel, Escape or closing the box leaves it
        // unopened.
        QObject::connect(question, &QDialog::finished, question, [question, open, url] {
            if (question->clickedButton() == open)
                QDesktopServices::openUrl(url);
        });
        question->open();
    }

    const QUrl m_siteRoot;
    QWidget *m_view;
};

}

// What the site's pages reach through "FerrywingMac".
class SignInBridge : public QObject
{
    Q_OBJECT
public:
    SignInBridge(QWebEnginePage *page, const QUrl &siteRoot, QObject *parent)
        : QObject(parent), m_page(page), m_siteRoot(siteRoot)
    {
    }

    Q_INVOKABLE void jsDelete(const QString &url)
    {
        // Only the site's own pages may ask, not a partner's.
        if (sameOrigin(m_page->url(), m_siteRoot))
            emit deleteRequested(url);
    }

signals:
    void deleteRequested(const QString &url);

private:
    QWebEnginePage *m_page;
    const QUrl m_siteRoot;
};

CloudSignInWindow::CloudSignInWindow(const QJsonObject &options, QWidget *parent)
    : QWidget(parent), m_siteRoot(options.value(WebWindowsProtocol::siteRoot).toString())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ferrywing Cloud"));
    m_profile = new QWebEngineProfile(this);
    // The interceptor is a child of the profile, so both are deleted together with this window.
    m_profile->setUrlRequestInterceptor(
        new HeaderInterceptor(m_siteRoot, options.value(WebWindowsProtocol::headers).toObject(), m_profile));
    m_view = new QWebEngineView;
    m_view->setPage(new SignInPage(m_profile, m_siteRoot, m_view));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    installBridge();

    m_activity = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator with no value.
    m_activity->setRange(0, 0);
    m_activity->setTextVisible(false);
    m_activity->setFixedWidth(80);
    m_paymentHint = new QLabel(QStringLiteral("Finish the payment to continue."));
    m_paymentHint->setObjectName(QStringLiteral("paymentHint"));
    m_paymentHint->hide();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("saveAndCloseButton"));
    m_save->setEnabled(false);
    m_save->setToolTip(QStringLiteral("Sign in or sign up first."));
    // Emits the credentials last read; the button is enabled only after both are non-empty.
    connect(m_save, &QPushButton::clicked, this, [this] { emit saved(m_token, m_email); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_activity);
    buttons->addWidget(m_paymentHint);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    resize(900, 700);

    connect(m_view, &QWebEngineView::loadStarted, this, [this] { setActivity(true); });
    connect(m_view, &QWebEngineView::loadFinished, this, &CloudSignInWindow::finishLoad);
    // The load starts only after the signals are connected, so the first page also drives the
    // activity bar and finishLoad.
    m_view->load(QUrl(options.value(WebWindowsProtocol::url).toString()));
}

// The page goes before the profile it uses.
CloudSignInWindow::~CloudSignInWindow()
{
    // The view is the page's parent. Deleting it here runs before QObject deletes this widget's
    // children, the profile among them.
    delete m_view;
}

bool CloudSignInWindow::isAllowed(const QUrl &url, const QUrl &siteRoot)
{
    // Besides the site's own origin and about:blank, only HTTPS addresses at or under the three
    // partner domains pass.
    return sameOrigin(url, siteRoot) || url == QUrl(QStringLiteral("about:blank")) || isUnder(url, paymentProcessor)
        || isUnder(url, paymentService) || isUnder(url, analytics);
}

bool CloudSignInWindow::isPaymentPage(const QUrl &url)
{
    return isUnder(url, paymentService);
}

void CloudSignInWindow::closeEvent(QCloseEvent *event)
{
    // Emitted on every close, saved or not; with WA_DeleteOnClose the window is deleted
    // afterwards.
    emit closed();
    QWidget::closeEvent(event);
}

void CloudSignInWindow::installBridge()
{
    QFile channelLibrary(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // Without Qt's qwebchannel.js the QWebChannel call in bridgeScript could not run, so no script
    // is injected and the pages get no delete bridge.
    if (!channelLibrary.open(QIODevice::ReadOnly))
        return;
    QWebEngineScript script;
    script.setName(QStringLiteral("FerrywingMac"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Injected at document creation in the main world, so page scripts find the object before they
    // run. Subframes get none, and jsDelete still checks that the page itself is on the site's
    // origin.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(channelLibrary.readAll()) + bridgeScript);
    m_view->page()->scripts().insert(script);
    // The channel is a child of the page and the bridge a child of the channel, so both are
    // deleted with the page.
    auto *channel = new QWebChannel(m_view->page());
    auto *bridge = new SignInBridge(m_view->page(), m_siteRoot, channel);
    connect(bridge, &SignInBridge::deleteRequested, this, &CloudSignInWindow::deleteRequested);
    channel->registerObject(QStringLiteral("bridge"), bridge);
    m_view->page()->setWebChannel(channel);
}

void CloudSignInWindow::setActivity(bool active)
{
    m_activity->setVisible(active);
}

void CloudSignInWindow::finishLoad(bool ok)
{
    setActivity(false);
    const QUrl url = m_view->url();
    // about:blank leaves the Save button and the payment hint as they were.
    if (url != QUrl(QStringLiteral("about:blank"))) {
        const bool payment = isPaymentPage(url);
        // Save turns off on payment pages, and turns on only once both credentials are known.
        m_save->setEnabled(!payment && !m_token.isEmpty() && !m_email.isEmpty());
        m_paymentHint->setVisible(payment);
    }
    // Only the site's own pages are asked; the script runs in the application world, apart from
    // the page's own scripts.
    if (sameOrigin(url, m_siteRoot))
        readCredentials();
    emit loaded(ok);
}

void CloudSignInWindow::readCredentials()
{
    m_view->page()->runJavaScript(readHeadersScript, QWebEngineScript::ApplicationWorld, [this](const QVariant &result) {
        const QStringList values = result.toStringList();
        // Anything other than two non-empty strings keeps the earlier credentials; this includes
        // the ['', ''] the script returns when the request throws.
        if (values.size() != 2 || values.at(0).isEmpty() || values.at(1).isEmpty())
            return;
        m_token = values.at(0);
        m_email = values.at(1);
        // Both values are known here, so only a payment page keeps Save off.
        m_save->setEnabled(!isPaymentPage(m_view->url()));
    });
}

#include "CloudSignInWindow.moc"
