/*
 * Drives the sync preferences pane through its widgets, found by object name, against the first
 * machine and the fake service. Each test gets a freshly shown pane over the first machine's
 * driver, signed out. The pane is destroyed before the fixture's teardown, so it is gone before
 * the machines whose driver it observes. Tests type into fields and click buttons as a user would,
 * then wait on the event loop for the views and labels to change. The last test saves a picture of
 * the whole preferences window under the build tree's test output.
 */
#include "core/SecureDefaults.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncStrings.h"
#include "settings/QVSettingsViewController.h"
#include "settings/panes/QVSettings_SyncViewController.h"
#include "tests/support/BuildTree.h"
#include "tests/support/QtPrinters.h"
#include "tests/core/sync/SyncFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

// The pane over the first machine, signed out.
class SyncPaneTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // After the fixture skips, gtest runs no test body, so the pane is never needed.
        if (IsSkipped())
            return;
        pane = std::make_unique<QVSettings_SyncViewController>(first->driver);
        pane->show();
    }

    void TearDown() override
    {
        // The pane goes first because it observes the first machine's driver, which the fixture
        // destroys.
        pane.reset();
        SyncFixture::TearDown();
    }

    template<typename T>
    T *child(const char *name) const
    {
        // A missing widget is recorded as a failure with its name and returned as null.
        T *widget = pane->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    bool signedInViewShown() const
    {
        // Both halves are checked, so a state showing both views, or neither, does not count as
        // signed in.
        return child<QWidget>("loggedInView")->isVisible() && !child<QWidget>("loginView")->isVisible();
    }

    void signIn(const QString &email, const QString &password)
    {
        child<QLineEdit>("emailAddress")->setText(email);
        child<QLineEdit>("password")->setText(password);
        // The helper returns once the sign-in button is enabled again. The tests take that as the
        // sign-in's answer having arrived, whether it succeeded or failed. A failed ASSERT here
        // returns only from the helper.
        QTest::mouseClick(child<QPushButton>("signInBtn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>("signInBtn")->isEnabled(); }, 10000));
    }

    std::unique_ptr<QVSettings_SyncViewController> pane;
};

TEST_F(SyncPaneTest, SigningInShowsTheAccountAndStartsSync)
{
    EXPECT_FALSE(signedInViewShown());
    signIn(FakeSyncService::email, FakeSyncService::password);
    EXPECT_TRUE(signedInViewShown());
    // A successful sign-in clears both fields, so the password does not stay in the form.
    EXPECT_TRUE(child<QLineEdit>("emailAddress")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("password")->text().isEmpty());
    // The account's e-mail label fills in asynchronously, after the sign-in itself has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("loggedInEmailAddress")->text() == FakeSyncService::email; },
                                10000));
    // The timer starts as part of the pane's sign-in, not through SyncMachine::signIn.
    EXPECT_TRUE(first->driver.isTimerRunning());
    EXPECT_EQ(first->passPhrase().size(), 88);
    // The history goes out from a worker thread, and may arrive after the account's e-mail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->requestsTo(SyncStrings::initialPath).size() == 1; }, 10000));
}

TEST_F(SyncPaneTest, SignInFailuresShowTheirMessage)
{
    // A 401 with an OAuth error body and a 200 whose body holds no access token lead to different
    // texts. Each text is compared whole.
    const struct
    {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {401, "{\"error\":\"invalid_grant\"}",
         QStringLiteral("Unable to log in: Invalid credentials or service temporarily unavailable.")},
        {200, "{\"token_type\":\"Bearer\"}", QStringLiteral("Unable to log in: Invalid credentials.")},
    };
    for (const auto &c : cases) {
        // failNext applies to one request only, so every iteration injects its own failure before
        // signing in again.
        service->failNext(SyncStrings::accessTokenPath, c.status, c.body);
        signIn(FakeSyncService::email, FakeSyncService::password);
        EXPECT_EQ(child<QLabel>("statusMessage")->text(), c.message);
        EXPECT_FALSE(signedInViewShown());
        EXPECT_TRUE(child<QLineEdit>("emailAddress")->isEnabled());
        // After either failure the form stays usable and the client holds no sign-in.
        EXPECT_FALSE(first->client.isSignedIn());
    }
}

TEST_F(SyncPaneTest, IntervalItemsStoreTheirSeconds)
{
    QComboBox *interval = child<QComboBox>("syncInterval");
    // Index 1 is the default, which is 60 seconds by the seconds table below.
    EXPECT_EQ(interval->currentIndex(), 1);
    const int seconds[] = {30, 60, 300, 900, 1800};
    for (int item = 0; item < 5; ++item) {
        interval->setCurrentIndex(item);
        // setCurrentIndex alone never emits activated, which Qt sends only for a user's choice, so
        // the test emits it by hand for the pane to store the value.
        emit interval->activated(item);
        EXPECT_EQ(first->secureDefaults.value(SyncSettings::syncInterval), seconds[item]);
    }
}

TEST_F(SyncPaneTest, SwitchesWriteTheirSettings)
{
    // Both boxes start unchecked, so one click turns each on and the second click turns the
    // preview setting off again.
    child<QCheckBox>("syncLandingPage")->click();
    child<QCheckBox>("syncPreviewImages")->click();
    EXPECT_TRUE(first->client.isLandingPageSynced());
    EXPECT_TRUE(first->client.syncPreviewImages());
    child<QCheckBox>("syncPreviewImages")->click();
    EXPECT_FALSE(first->client.syncPreviewImages());
}

TEST_F(SyncPaneTest, AStatusWithoutMessageChangesNothing)
{
    pane->syncStatusUpdate({{SyncStrings::statusMessage, SyncStrings::syncStarted}, {SyncStrings::statusDate, QDateTime::currentDateTime()}});
    const QString date = child<QLabel>("syncStatusDate")->text();
    // An update carrying only a date, three days back, must leave both labels as the first update
    // set them.
    pane->syncStatusUpdate({{SyncStrings::statusDate, QDateTime::currentDateTime().addDays(-3)}});
    EXPECT_EQ(child<QLabel>("syncStatus")->text(), SyncStrings::syncStarted);
    EXPECT_EQ(child<QLabel>("syncStatusDate")->text(), date);
}

TEST_F(SyncPaneTest, ATokenTheServiceNoLongerTakesShowsTheSignInAgain)
{
    signIn(FakeSyncService::email, FakeSyncService::password);
    // The service now refuses every token issued so far. The new pane below asks for the account
    // with the refused token.
    service->expireTokens();
    pane = std::make_unique<QVSettings_SyncViewController>(first->driver);
    pane->show();
    // At first the view follows the client's stored sign-in; it changes only once the service's
    // refusal arrives.
    EXPECT_TRUE(signedInViewShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signedInViewShown(); }, 10000));
    EXPECT_EQ(child<QLabel>("statusMessage")->text(), QStringLiteral("You have been logged out."));
}

// The pull that the service refuses drops the token before the pane asks for the account: whether the pane was open
// then or opens after, it says why it shows the sign-in again, beside the status.
TEST_F(SyncPaneTest, APullTheServiceRefusesShowsTheSignInWithTheReason)
{
    // Each pass starts with its own sign-in, because the previous pass ends signed out.
    for (const bool openDuringThePull : {true, false}) {
        SCOPED_TRACE(openDuringThePull ? "open during the pull" : "opened after the pull");
        signIn(FakeSyncService::email, FakeSyncService::password);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !child<QLabel>("loggedInEmailAddress")->text().isEmpty(); }, 10000));
        // With the pane gone, nothing is observing the driver when the refusal comes.
        if (!openDuringThePull)
            pane.reset();
        service->expireTokens();
        first->driver.doSync();
        // A pull that fails with the refused token signs the client out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !first->client.isSignedIn(); }, 10000));
        if (!openDuringThePull) {
            pane = std::make_unique<QVSettings_SyncViewController>(first->driver);
            pane->show();
        }
        // A pane opened after the pull must still show the error status and the reason, so that
        // state is kept by the driver and not only sent as the event happens.
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("syncStatus")->text() == SyncStrings::syncError; }, 10000));
        EXPECT_FALSE(signedInViewShown());
        EXPECT_EQ(child<QLabel>("statusMessage")->text(), QStringLiteral("You have been logged out."));
    }
}

TEST_F(SyncPaneTest, SigningOutShowsTheSignInAndStopsSync)
{
    signIn(FakeSyncService::email, FakeSyncService::password);
    QTest::mouseClick(child<QPushButton>("signOutBtn"), Qt::LeftButton);
    EXPECT_FALSE(signedInViewShown());
    // The view and the timer change at once on the click, while the client's sign-out finishes
    // asynchronously.
    EXPECT_FALSE(first->driver.isTimerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->client.isSignedIn(); }, 10000));
}

// The preferences window on the sync pane, signed in, for a person to look at.
TEST_F(SyncPaneTest, PreferencesWindowPicture)
{
    // The window is built over the delegate's connection store and the first machine's driver; the
    // last callback ignores its argument.
    QVSettingsViewController window(delegate->connectionStore(), *delegate, &first->driver, [](const QString &) {});
    // Tag 5 selects the page that pane(5) returns; the cast below checks that it is the sync pane.
    window.switchViewControllerWithTag(5);
    window.show();
    auto *syncPane = qobject_cast<QVSettings_SyncViewController *>(window.pane(5));
    ASSERT_TRUE(syncPane);
    syncPane->findChild<QLineEdit *>(QStringLiteral("emailAddress"))->setText(FakeSyncService::email);
    syncPane->findChild<QLineEdit *>(QStringLiteral("password"))->setText(FakeSyncService::password);
    // The slot is called directly rather than clicked, so no widget lookup by name is needed for
    // the button.
    syncPane->signInBtn();
    // The picture waits until the account label is set and the initial history has gone out, so it
    // shows the settled signed-in state.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return syncPane->findChild<QLabel *>(QStringLiteral("loggedInEmailAddress"))->text() == FakeSyncService::email
            && first->driver.syncStatus().value(SyncStrings::statusMessage) == SyncStrings::initialDataSent;
    }, 10000));
    // Pending layout and paint events run before the grab, so the picture shows the final widget
    // state.
    QApplication::processEvents();
    const QString folder = BuildTree::testOutput();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/preferences-sync.png");
    EXPECT_TRUE(window.grab().save(path));
    // The path is printed so a person can find the picture after the run.
    std::printf("screenshot: %s\n", qPrintable(path));
}

}
