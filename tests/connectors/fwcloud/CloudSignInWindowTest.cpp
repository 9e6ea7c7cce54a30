// The product cloud's site in its window, against a fake site on loopback whose pages hand out the account's
// headers. Runs inside an Xvfb of its own, where the window is shown and photographed.
#include "tests/settings/UrlCatcher.h"
#include "tests/support/BuildTree.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WebEngineSandbox.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/Patience.h"
#include "webwindows/CloudSignInWindow.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// VirtualDisplay uses this marker to tell a run inside the Xvfb child from the outer run.
constexpr const char *marker = "FERRYWING_CLOUD_SIGNIN_XVFB";

// The site: the sign-up page says nothing about an account, "/half" only the token, "/welcome" both.
FakeHttpServer::Reply sitePage(const FakeHttpServer::Request &request)
{
    // The query is dropped, so a query string does not change which page is served. The path is
    // echoed into the page body.
    const QByteArray path = request.target.split('?').first();
    FakeHttpServer::Reply reply{200, "OK", "<html><body><h1>Ferrywing Cloud</h1><p>" + path + "</p></body></html>",
                                {{"Content-Type", "text/html"}}};
    // /half sends a token with an empty e-mail and /welcome sends both, so the window can be seen
    // to need a non-empty address before it enables Save.
    if (path == "/half" || path == "/welcome")
        reply.headers.append({QByteArray("x-ferrywing-token"), QByteArray("site-token")});
    if (path == "/half")
        reply.headers.append({QByteArray("x-ferrywing-email"), QByteArray("")});
    if (path == "/welcome")
        reply.headers.append({QByteArray("x-ferrywing-email"), QByteArray("me@example.com")});
    return reply;
}

// Outside Xvfb every test of this fixture skips; CloudSignInWindowXvfb.InsideXvfb reruns them
// inside a display.
class CloudSignInWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of CloudSignInWindowTest.InsideXvfb";
        // This is done before each test creates its window and web view.
        allowWebEngineAsRoot();
        m_site.setHandler(sitePage);
    }

    // The trailing slash lets relative paths such as "welcome" append directly.
    QString root() const { return QStringLiteral("http://%1/").arg(QString::fromLatin1(m_site.origin())); }

    QJsonObject options(const QString &path) const
    {
        // The window is given its start URL, the site root and the headers to send. Authorization
        // carries an old token, which each request to the site is later checked for.
        return {{"url", root() + path},
                {"siteRoot", root()},
                {"headers", QJsonObject{{"X-Ferrywing-Version", "4.0 0"},
                                        {"X-Ferrywing-Platform", "OSX"},
                                        {"Authorization", "Token old-token"}}}};
    }

    static void go(CloudSignInWindow &window, const QString &url)
    {
        QSignalSpy loads(&window, &CloudSignInWindow::loaded);
        // Navigation happens from inside the page, as a link would, rather than through the view's
        // URL. The ASSERT in this void helper only leaves the helper, so callers carry on after a
        // failed load.
        window.view()->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(url));
        ASSERT_TRUE(loads.wait(patienceMs));
    }

    FakeHttpServer m_site;
};


// The outer run starts a 1280x900 Xvfb and reruns the fixture's tests inside it with the marker
// set. The numeric arguments are passed through to runsTestsInside.
TEST(CloudSignInWindowXvfb, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh --test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(1280, 900)));
    // The outer test passes or fails with the inner run as runsTestsInside reports it.
    EXPECT_TRUE(display.runsTestsInside("CloudSignInWindowTest.*", marker, 3, 3 * patienceMs));
}

TEST_F(CloudSignInWindowTest, SaveComesWithBothHeadersOfTheSite)
{
    CloudSignInWindow window(options(QStringLiteral("users/sign_up")));
    QSignalSpy loads(&window, &CloudSignInWindow::loaded);
    QSignalSpy saves(&window, &CloudSignInWindow::saved);
    window.show();
    ASSERT_TRUE(loads.wait(patienceMs));
    // A button that must stay disabled cannot be waited for, so fixed pauses give the window time
    // to react to the page's headers.
    QTest::qWait(500);
    EXPECT_FALSE(window.saveButton()->isEnabled()) << "the sign-up page names no account";

    go(window, root() + "half");
    QTest::qWait(1000);
    EXPECT_FALSE(window.saveButton()->isEnabled()) << "a token without an e-mail address";

    go(window, root() + "welcome");
    // An enabled button is the expected outcome, so here the test can wait for the change instead
    // of pausing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.saveButton()->isEnabled(); }, patienceMs));
    EXPECT_FALSE(window.paymentHint()->isVisible());
    // The grab happens only after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDir().mkpath(BuildTree::testOutput("fwcloud"));
    EXPECT_TRUE(window.grab().save(BuildTree::testOutput("fwcloud") + "/cloud-sign-in.png"));

    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    // The save signal is checked right after the click, with no wait.
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.first().at(0).toString(), "site-token");
    EXPECT_EQ(saves.first().at(1).toString(), "me@example.com");

    // Every page of the site got the program's headers.
    const QList<FakeHttpServer::Request> requests = m_site.requests();
    ASSERT_FALSE(requests.isEmpty());
    // The first request the site sees is the start page from the options.
    EXPECT_EQ(requests.first().target, "/users/sign_up");
    // This covers every request, including those made by the navigations from inside the page.
    for (const FakeHttpServer::Request &request : requests) {
        EXPECT_EQ(request.headers.value("x-ferrywing-platform"), "OSX") << request.target.toStdString();
        EXPECT_EQ(request.headers.value("x-ferrywing-version"), "4.0 0");
        EXPECT_EQ(request.headers.value("authorization"), "Token old-token");
    }
}

TEST_F(CloudSignInWindowTest, TheSitesPagesAskForDeletesThroughTheBridge)
{
    CloudSignInWindow window(options(QStringLiteral("welcome")));
    QSignalSpy loads(&window, &CloudSignInWindow::loaded);
    QSignalSpy deletes(&window, &CloudSignInWindow::deleteRequested);
    window.show();
    ASSERT_TRUE(loads.wait(patienceMs));
    // The page calls the bridge object exactly as the site's own scripts would.
    window.view()->page()->runJavaScript(
        QStringLiteral("FerrywingMac.delete('%1?file=a.png&landingpage=lp/')").arg(root()));
    ASSERT_TRUE(deletes.wait(patienceMs));
    // The address reaches deleteRequested exactly as the page passed it.
    EXPECT_EQ(deletes.first().at(0).toString(), root() + "?file=a.png&landingpage=lp/");
}

// The question waits without a local event loop: the window goes on taking the site's requests (and the program the
// tray program's commands) while it is open, and only "Open in Browser" hands the address to the desktop.
TEST_F(CloudSignInWindowTest, AForeignAddressIsOfferedToTheBrowserWithoutHoldingTheProgram)
{
    // An address outside the site root, which the window should not open inside.
    const QString foreign = QStringLiteral("http://127.0.0.1:9/elsewhere");
    for (const char *button : {"Cancel", "Open in Browser"}) {
        SCOPED_TRACE(button);
        // Collects http URLs handed to the desktop, so the test can see what would have opened in
        // a browser.
        UrlCatcher browser(QStringLiteral("http"));
        CloudSignInWindow window(options(QStringLiteral("welcome")));
        QSignalSpy loads(&window, &CloudSignInWindow::loaded);
        QSignalSpy deletes(&window, &CloudSignInWindow::deleteRequested);
        window.show();
        ASSERT_TRUE(loads.wait(patienceMs));
        // A question waiting in a local loop would hold the wait below, which runs no loop of its own: this closes it
        // from inside that loop, before the test has seen it.
        bool seen = false;
        QTimer breaker;
        // Every 100 ms, while a nested event loop runs and the test has not yet seen the box, it
        // rejects all message boxes. A question waiting in a local loop then closes before being
        // seen, and the test fails instead of hanging. Once seen is true it does nothing, so the
        // test's own clicks decide.
        QObject::connect(&breaker, &QTimer::timeout, &window, [&window, &seen] {
            if (seen || QThread::currentThread()->loopLevel() == 0)
                return;
            for (QMessageBox *box : window.findChildren<QMessageBox *>())
                box->reject();
        });
        breaker.start(100);

        window.view()->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(foreign));
        QPointer<QMessageBox> question;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The question is found by its object name and counts as seen only once it is
                // visible.
                question = window.findChild<QMessageBox *>(QStringLiteral("foreignUrlQuestion"));
                seen = question && question->isVisible();
                return seen;
            },
            patienceMs));
        EXPECT_EQ(question->informativeText(), foreign);
        // A bridge call made while the question is open should still reach deleteRequested.
        window.view()->page()->runJavaScript(QStringLiteral("FerrywingMac.delete('%1?file=a.png')").arg(root()));
        ASSERT_TRUE(deletes.wait(patienceMs)) << "the page is still answered while the question is open";
        EXPECT_TRUE(question->isVisible());

        for (QAbstractButton *choice : question->buttons()) {
            if (choice->text() == QLatin1String(button))
                choice->click();
        }
        // The QPointer turns null when the box is deleted, so each button has to end with the box
        // destroyed.
        ASSERT_TRUE(QTest::qWaitFor([&question] { return question.isNull(); }, patienceMs));
        // Cancel hands nothing to the desktop, and "Open in Browser" hands exactly the foreign
        // address.
        EXPECT_EQ(browser.urls, QString(button) == "Cancel" ? QList<QUrl>() : QList<QUrl>{QUrl(foreign)});
        EXPECT_EQ(window.view()->url(), QUrl(root() + "welcome")) << "the window stays on the site";
    }
}

TEST(CloudSignInWindowRules, OnlyTheSiteAndItsPartnersOpenInside)
{
    // Only https under this root is the site itself. The cases also reject the plain-http site, a
    // lookalike host name, the root inside a query, and a host whose name merely ends like a
    // partner's.
    const QUrl root(QStringLiteral("https://cloud.ferrywing.net/"));
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://cloud.ferrywing.net/users/sign_up", true},
        {"about:blank", true},
        {"https://checkout.stripe.com/pay", true},
        {"https://www.paypal.com/checkout", true},
        {"https://plausible.io/js/script.js", true},
        {"http://cloud.ferrywing.net/users/sign_up", false},
        {"https://cloud.ferrywing.net.evil.example/", false},
        {"https://evil.example/?r=https://cloud.ferrywing.net/", false},
        {"https://notpaypal.com/", false},
        {"https://example.com/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CloudSignInWindow::isAllowed(QUrl(QString::fromLatin1(c.url)), root), c.allowed) << c.url;
    // Only one of the two allowed payment partners counts as a payment page.
    EXPECT_TRUE(CloudSignInWindow::isPaymentPage(QUrl(QStringLiteral("https://www.paypal.com/checkout"))));
    EXPECT_FALSE(CloudSignInWindow::isPaymentPage(QUrl(QStringLiteral("https://checkout.stripe.com/pay"))));
}

}  // namespace
