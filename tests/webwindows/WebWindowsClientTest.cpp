/*
 * Drives WebWindowsClient against the real web-windows program: opening, previewing and closing
 * windows, programs that fail, and the hide-all handshake. The program path is static state on
 * WebWindowsClient. SetUp and TearDown both point it at the built program, and the failure test
 * changes it per case. pageHtml asks the program for a window's markup and waits for the answer
 * signal. children finds the program's processes under /proc, so a test can count or kill them.
 */
#include "platform/process/WebWindowsClient.h"
#include "platform/process/WebWindowsProtocol.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Patience.h"
#include "tests/support/WebEngineSandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace Protocol = WebWindowsProtocol;

namespace {

// The tray's side of the web-windows program, against the real program.
class WebWindowsClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        allowWebEngineAsRoot();
        WebWindowsClient::setProgram(BuildTree::webWindowsProgram());
    }
    // Restored because the failure test swaps in other programs, and the next test in the same
    // process would otherwise start the wrong one.
    void TearDown() override { WebWindowsClient::setProgram(BuildTree::webWindowsProgram()); }

    QString pageHtml(const QString &window)
    {
        QSignalSpy answers(&client, &WebWindowsClient::pageHtml);
        client.requestPageHtml(window);
        EXPECT_TRUE(answers.wait(patienceMs));
        // The markup is the answer's second argument. If no answer came, the failed expectation is
        // recorded and an empty string is returned.
        return answers.isEmpty() ? QString() : answers.last().at(1).toString();
    }

    // The program's process ids, from the kernel's list of this process's children (the suite's own web views
    // have helper processes too).
    static QList<int> children()
    {
        QList<int> ids;
        for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file("/proc/self/task/" + task + "/children");
            // The ids are separated by spaces, and the exe link tells the program apart from the
            // web engine's helper processes.
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray &id : file.readAll().split(' '))
                    if (QFile::symLinkTarget("/proc/" + id.trimmed() + "/exe").endsWith("/ferrywing-webwindows"))
                        ids << id.trimmed().toInt();
        }
        return ids;
    }

    WebWindowsClient client;
};


TEST_F(WebWindowsClientTest, theProgramRunsWhileAWindowIsOpen)
{
    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    QSignalSpy closes(&client, &WebWindowsClient::closed);
    QSignalSpy failures(&client, &WebWindowsClient::failed);
    client.open("editor", {{Protocol::title, "Custom landing page"}, {Protocol::text, "<b>x</b>"},
                           {Protocol::html, "<p>as saved</p>"}});
    // Already true right after open, before the program has loaded anything.
    EXPECT_TRUE(client.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, patienceMs));
    EXPECT_TRUE(pageHtml("editor").contains("<p>as saved</p>"));

    client.showPreview("editor", "<p>filled in</p>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 2; }, patienceMs));
    EXPECT_TRUE(pageHtml("editor").contains("<p>filled in</p>"));

    const QList<int> running = children();
    // A single program process serves the open window.
    ASSERT_EQ(running.size(), 1);
    client.close("editor");
    // close emits closed before returning, so the count is checked without waiting.
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.last().at(0).toString(), "editor");
    EXPECT_FALSE(client.isRunning());
    // The client stops reporting the program as running at once, but the process may take longer
    // to exit, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return children().isEmpty(); }, patienceMs)) << "the program did not end";
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(WebWindowsClientTest, aWindowOpenedAgainRightAfterClosingStaysOpen)
{
    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    QSignalSpy closes(&client, &WebWindowsClient::closed);
    client.open("preview", {{Protocol::html, "<p>first</p>"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, patienceMs));

    client.close("preview");
    // The second open follows the close with no wait in between. The window must still end up open
    // and the program running, with only the one closed signal.
    client.open("preview", {{Protocol::html, "<p>again</p>"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 2; }, patienceMs));
    EXPECT_TRUE(pageHtml("preview").contains("<p>again</p>"));
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(client.isOpen("preview"));
    EXPECT_TRUE(client.isRunning());
}

TEST_F(WebWindowsClientTest, aProgramThatFailsClosesItsWindowsWithAMessage)
{
    struct Case
    {
        const char *what;
        QString program;
        std::function<void()> disturb;
        QString message;
    };
    // Each case fails the program a different way: it cannot start, it starts but never reports
    // ready, or it is killed after a window has loaded.
    const Case cases[] = {
        {"missing", "/nonexistent/ferrywing-webwindows", {}, "The web window could not be opened"},
        // cat echoes the commands back and never says it is ready.
        {"never ready", "/bin/cat", {}, "The web window did not open in time."},
        {"killed", BuildTree::webWindowsProgram(), [this] {
             // SIGKILL cannot be caught, so the program ends without warning and the client sees
             // an unexpected end.
             for (int id : children())
                 ::kill(id, SIGKILL);
         }, "The web window ended unexpectedly."},
    };
    for (const Case &c : cases) {
        WebWindowsClient::setProgram(c.program);
        // Cases with a disturb step need the real program to start, so they get 30 s. The others
        // only need to fail, and 1 s makes the never-ready timeout arrive quickly.
        client.setStartTimeout(c.disturb ? 30000 : 1000);
        QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
        QSignalSpy closes(&client, &WebWindowsClient::closed);
        QSignalSpy failures(&client, &WebWindowsClient::failed);
        client.open("editor", {{Protocol::text, "x"}, {Protocol::html, "<p>x</p>"}});
        if (c.disturb) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, patienceMs)) << c.what;
            c.disturb();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, patienceMs)) << c.what;
        // Checks only the start, because the message may carry more detail after this text.
        EXPECT_TRUE(failures.first().at(0).toString().startsWith(c.message)) << c.what;
        ASSERT_EQ(closes.count(), 1) << c.what;
        EXPECT_EQ(closes.first().at(0).toString(), "editor") << c.what;
        EXPECT_FALSE(client.isOpen("editor")) << c.what;
        EXPECT_FALSE(client.isRunning()) << c.what;
    }
}

// A recording waits until the program's windows are out of sight: with no program running at once, with one once it
// has answered; a caller gone by then is not called.
TEST_F(WebWindowsClientTest, hidingAllWindowsAnswersOnceTheProgramHasHiddenThem)
{
    int hidden = 0;
    QObject caller;
    // With no program running, the callback runs before hideAllWindows returns.
    WebWindowsClient::hideAllWindows(&caller, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1) << "no program runs, so nothing is to wait for";

    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    client.open("editor", {{Protocol::title, "Note Template"}, {Protocol::text, "x"}, {Protocol::html, "<p>x</p>"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, patienceMs));
    WebWindowsClient::hideAllWindows(&caller, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1) << "answered before the program said its windows were gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden == 2; }, patienceMs));

    auto gone = std::make_unique<QObject>();
    // The caller is destroyed before the program answers, so its callback must be dropped rather
    // than run.
    WebWindowsClient::hideAllWindows(gone.get(), [&] { ++hidden; });
    gone.reset();
    client.close("editor");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client.isRunning(); }, patienceMs));
    EXPECT_EQ(hidden, 2) << "a caller gone meanwhile was called";
    // Ends the hidden state asked for above, so later tests start with windows shown.
    WebWindowsClient::showAllWindows();
}

}  // namespace
