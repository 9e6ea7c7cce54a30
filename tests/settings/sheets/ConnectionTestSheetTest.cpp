/*
 * Drives the connection test sheet opened from the connection editor. A fake tester records each
 * tested connection key and starts a worker thread that posts the prepared reports through
 * NotificationCenter. The semaphore holds every worker until runTest has read the sheet's starting
 * state, so no report can race those checks. The tests cover the success and failure texts, the
 * list of finished steps, the layout of long wrapped text, leaving a test that stalls, and saving
 * the form before testing.
 */
#include "tests/settings/PrefsFixture.h"

#include "platform/base/NotificationCenter.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/sheets/QVConnectionTestPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <semaphore>
#include <thread>
#include <vector>

namespace {

// waitForText compares the whole label, so these texts must match the reports exactly.
const QString successText = "Ferrywing was successfully able to upload the test file. An URL has been copied to "
                            "your clipboard. Please make sure you can access the file by opening the URL.";
const QString failureText = "Ferrywing was unable to authenticate with the given server. Make sure you supplied the "
                            "correct SSH password in the settings, and password authentication is enabled on the "
                            "server.";

// A connection test that reports from a worker thread, as the engine's tests do, once the test lets it: the sheet's
// first state is read before any report can come.
class ConnectionTestSheetTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        key = storeConnection("scp", "server", 0, {{"hostname", "127.0.0.1"}, {"username", "u"},
                                                   {"savePath", "/srv"}, {"url", "https://example.com"}});
        list().selectRow(0);
        // reports is copied into each worker when the test starts, so a test can set new reports
        // for its next run without changing one already under way.
        tester = [this](const QString &connectionKey) {
            tested << connectionKey;
            workers.emplace_back([this, reports = reports] {
                // Each worker blocks here until runTest, a test or TearDown releases a permit.
                reportsMayGo.acquire();
                for (const QVariantMap &report : reports)
                    NotificationCenter::defaultCenter().post("testProgressNotification", report);
            });
        };
    }
    void TearDown() override
    {
        // One permit per worker frees any that still wait, so the join in clear cannot hang; spare
        // permits do no harm.
        reportsMayGo.release(std::ptrdiff_t(workers.size()));
        // Destroying the jthreads joins them before the fixture tears down the window, so no
        // report is posted after it is gone.
        workers.clear();
        PrefsFixture::TearDown();
    }

    void runTest()
    {
        server().editConnection();
        click("testConnection");
        ASSERT_TRUE(testPanel().isVisible());
        EXPECT_FALSE(editPanel().isVisible());
        EXPECT_EQ(label("progressText"), "Starting test, please wait...");
        EXPECT_FALSE(find<QPushButton>("closeTestConnection")->isEnabled());
        // One permit lets exactly one waiting worker post its reports, after the first state has
        // been checked.
        reportsMayGo.release();
    }
    bool waitForText(const QString &text) const
    {
        // qWaitFor keeps the event loop running, so notifications posted from the worker thread
        // are handled while it waits up to 5000 ms.
        return QTest::qWaitFor([&] { return label("progressText") == text; }, 5000);
    }
    QString label(const char *name) const { return find<QLabel>(name)->text(); }
    // A finished test needs all three: close enabled, spinner hidden and a status image set.
    bool ended() const
    {
        return find<QPushButton>("closeTestConnection")->isEnabled() && !find("progressIndicator")->isVisible()
            && !find<QLabel>("testConnectionStatusImage")->pixmap().isNull();
    }

    QString key;
    QStringList tested;
    QList<QVariantMap> reports;
    // The semaphore starts at zero, so no worker may report until a permit is released.
    std::counting_semaphore<> reportsMayGo{0};
    std::vector<std::jthread> workers;
};

TEST_F(ConnectionTestSheetTest, theSheetShowsSuccessThenAFailureWithItsOriginalError)
{
    const QVariantMap credentialsFound = {{"failure", false}, {"progressText", "Credentials found..."}};
    reports = {credentialsFound, {{"success", true}, {"progressText", successText}}};
    runTest();
    ASSERT_TRUE(waitForText(successText));
    EXPECT_TRUE(ended());
    EXPECT_EQ(label("originalError"), "");
    // Every step stays in sight, not only the last.
    ASSERT_NE(find<QLabel>("testSteps"), nullptr);
    EXPECT_TRUE(find("testSteps")->isVisible());
    // The final report's text stays in progressText; the steps list only the earlier texts, each
    // with a check mark.
    EXPECT_EQ(label("testSteps"), "\u2713 Starting test, please wait...\n\u2713 Credentials found...");
    saveScreenshot(&testPanel(), "connection-test-success");

    // These reports are set before the second run, so only its worker copies them.
    reports = {credentialsFound,
               {{"failure", true}, {"progressText", failureText}, {"originalError", "Authentication failed"}}};
    click("closeTestConnection");
    EXPECT_FALSE(testPanel().isVisible());
    EXPECT_TRUE(editPanel().isVisible()) << "closing the test sheet goes back to the editor";
    // The editor is closed first because runTest opens it again through editConnection.
    click("closeEditConnection");
    runTest();
    ASSERT_TRUE(waitForText(failureText));
    EXPECT_TRUE(ended());
    EXPECT_EQ(label("originalError"), "Authentication failed");
    EXPECT_EQ(label("testSteps"), "\u2713 Starting test, please wait...\n\u2713 Credentials found...")
        << "a new test starts a new list";
    saveScreenshot(&testPanel(), "connection-test-failure");

    // Both runs must have tested the same stored key, once each.
    EXPECT_EQ(tested, (QStringList{key, key}));
}

// Each text gets the lines it wraps into, one below the other, inside the sheet: none is cut or drawn over another.
TEST_F(ConnectionTestSheetTest, aLongFailureGrowsTheSheetToShowEveryLine)
{
    const QString originalError = "Authentication failed (username/password): the server at 127.0.0.1:2222 refused "
                                  "every method it offered for the user deploy, which was password, publickey and "
                                  "keyboard-interactive; check the server's sshd_config and its log.";
    reports = {{{"failure", false}, {"progressText", "Credentials found..."}},
               {{"failure", true}, {"progressText", failureText}, {"originalError", originalError}}};
    runTest();
    ASSERT_TRUE(waitForText(failureText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(); }));
    // below is the first row under the previous label; each label must start at or after it.
    int below = 0;
    for (const char *name : {"testSteps", "progressText", "originalError"}) {
        const QLabel *text = find<QLabel>(name);
        const QRect area(text->mapTo(&testPanel(), QPoint(0, 0)), text->size());
        // heightForWidth gives the height the wrapped text needs at the label's current width.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << name << " is cut";
        EXPECT_GE(area.top(), below) << name << " overlaps the text above";
        EXPECT_TRUE(testPanel().rect().contains(area)) << name << " lies outside the sheet";
        // QRect::bottom is inclusive, so the next free row is one further down.
        below = area.bottom() + 1;
    }
    saveScreenshot(&testPanel(), "connection-test-long-failure");
}

TEST_F(ConnectionTestSheetTest, aTestThatStopsReportingCanStillBeLeft)
{
    // No report here ends the test, so the close button must stay disabled.
    reports = {{{"failure", false}, {"progressText", "Credentials found..."}}};
    runTest();
    ASSERT_TRUE(waitForText("Credentials found..."));
    EXPECT_FALSE(find<QPushButton>("closeTestConnection")->isEnabled());
    EXPECT_TRUE(find("progressIndicator")->isVisible());

    // With close disabled, reject is the way left to leave; it must still return to the editor.
    testPanel().reject();
    EXPECT_FALSE(testPanel().isVisible());
    EXPECT_TRUE(editPanel().isVisible());
}

// The form must be stored before the tester runs: the stored hostname is checked at once, while
// the worker is still held.
TEST_F(ConnectionTestSheetTest, theTestSavesTheFormFirst)
{
    reports = {{{"success", true}, {"progressText", successText}}};
    server().editConnection();
    type("hostname", "changed.example");
    click("testConnection");
    EXPECT_EQ(stored(key).value("hostname").toString(), "changed.example");
    EXPECT_EQ(tested, QStringList{key});
    // Releasing after the checks lets this test's worker post its success.
    reportsMayGo.release();
    EXPECT_TRUE(waitForText(successText));
}

// The sheet keeps each step in sight as the next report comes: a test often passes them faster than anyone reads.
TEST_F(ConnectionTestSheetTest, everyStepStaysListedUntilTheNextTest)
{
    // The panel is built alone here under its own owner, outside the editor, so its reports can be
    // fed directly.
    QWidget owner;
    QVConnectionTestPanel panel(&owner);
    const auto steps = [&] { return panel.findChild<QLabel *>("testSteps"); };
    panel.start();
    ASSERT_NE(steps(), nullptr);
    EXPECT_TRUE(steps()->isHidden()) << "nothing done yet";
    panel.showReport({{"failure", false}, {"progressText", "Credentials found..."}});
    panel.showReport({{"failure", false}, {"progressText", "Uploading test file..."}});
    // The success report is the one that makes showReport return true here.
    EXPECT_TRUE(panel.showReport({{"success", true}, {"progressText", successText}}));
    EXPECT_FALSE(steps()->isHidden());
    EXPECT_EQ(steps()->text(), "\u2713 Starting test, please wait...\n\u2713 Credentials found...\n"
                               "\u2713 Uploading test file...");
    EXPECT_EQ(panel.findChild<QLabel *>("progressText")->text(), successText);
    panel.show();
    saveScreenshot(&panel, "connection-test-steps");

    // Starting again must empty and hide the list left by the previous run.
    panel.start();
    EXPECT_TRUE(steps()->isHidden());
    EXPECT_EQ(steps()->text(), "");
}

}
