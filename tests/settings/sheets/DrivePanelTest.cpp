/*
 * Checks the Google Drive section of the connection editor while signed out and while signed in, a
 * sign-in that is cancelled or fails, and a sign-in still waiting for the browser when the window
 * closes. SetUp stores one drive connection and selects it, and signInStored writes a token under
 * that connection's key. The sign-in tests use a factory whose GoogleDriveSignIn opens no URL, so
 * no browser starts and the sign-in stays waiting. The OAuth client id default is set by the tests
 * that need it and cleared in TearDown, so it does not carry over into later tests.
 */
#include "tests/settings/PrefsFixture.h"

#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleDriveSignIn.h"
#include "connectors/googledrive/GoogleDriveToken.h"
#include "platform/base/Dispatch.h"
#include "platform/plist/UserDefaults.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "connectors/googledrive/QVSettings_ServerDrivePanel.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {

const QString signedOutHint = QStringLiteral("Ferrywing is able to use Google Drive as storage for your uploads.\nSign "
                                             "in to allow Ferrywing to upload to your Google Drive.");
const QString email = QStringLiteral("someone@example.com");

class DrivePanelTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        m_key = storeConnection(QStringLiteral("drive"), QStringLiteral("Drive"), 1);
        list().selectRow(0);
    }

    void TearDown() override
    {
        // Setting an empty QVariant clears the client id that some tests set.
        UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, QVariant());
        PrefsFixture::TearDown();
    }

    void signInStored() const
    {
        // The token expires an hour from now and names the account that the signed-in hint shows.
        const GoogleDriveToken token{QStringLiteral("access"), QStringLiteral("refresh"),
                                     QDateTime::currentDateTimeUtc().addSecs(3600), email};
        // An empty string from write means it reported no error.
        ASSERT_EQ(token.write(m_key), QString());
    }

    // isVisibleTo judges visibility relative to the editor, whatever the state of the window
    // around it.
    bool visible(const char *name) const { return find(name)->isVisibleTo(&editPanel()); }

    QString m_key;
};

TEST_F(DrivePanelTest, SignedOutPanelOffersOnlySignInAndCannotBeSaved)
{
    server().editConnection();
    ASSERT_TRUE(editPanel().isVisible());

    EXPECT_EQ(find<QLabel>("driveHint")->text(), signedOutHint);
    EXPECT_TRUE(find<QLabel>("driveHint")->alignment().testFlag(Qt::AlignLeft));
    EXPECT_TRUE(visible("driveSignIn"));
    EXPECT_FALSE(visible("driveSignOut"));
    EXPECT_FALSE(visible("driveTestConnection"));
    // Shown once the keyring has answered: while it is asked, the editor is greyed out.
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    saveScreenshot(&editPanel(), "connection-editor-drive-signed-out");

    click("closeEditConnection");
    // Saving while signed out must raise exactly one alert and leave the editor open.
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "Please sign in to Google Drive first.");
    EXPECT_TRUE(editPanel().isVisible());
}

TEST_F(DrivePanelTest, SignedInPanelNamesTheAccountAndSignsOut)
{
    signInStored();
    server().editConnection();

    // The stored sign-in is read asynchronously, so the test waits up to 5000 ms for the signed-in
    // controls.
    EXPECT_TRUE(QTest::qWaitFor([this] { return visible("driveSignOut"); }, 5000)) << "the sign-in was not read";
    EXPECT_EQ(find<QLabel>("driveHint")->text(), "You are currently signed in to Google Drive as:\n" + email);
    EXPECT_TRUE(find<QLabel>("driveHint")->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_FALSE(visible("driveSignIn"));
    EXPECT_TRUE(visible("driveSignOut"));
    EXPECT_TRUE(visible("driveTestConnection"));
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    saveScreenshot(&editPanel(), "connection-editor-drive-signed-in");

    click("closeEditConnection");
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_FALSE(editPanel().isVisible());

    server().editConnection();
    ASSERT_TRUE(QTest::qWaitFor([this] { return visible("driveSignOut"); }, 5000));
    click("driveSignOut");
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    // Signing out must remove the stored token as well as switch the panel back.
    EXPECT_FALSE(GoogleDriveToken::read(m_key));
    EXPECT_EQ(find<QLabel>("driveHint")->text(), signedOutHint);
    EXPECT_TRUE(visible("driveSignIn"));
}

// Closing the waiting dialog gives up quietly; a sign-in that fails says why.
TEST_F(DrivePanelTest, SignInThatDoesNotFinishShowsTheRightAnswer)
{
    server().editConnection();
    // The opener ignores the URL, so the sign-in waits for a browser that never answers.
    editPanel().findChild<QVSettings_ServerDrivePanel *>()->setSignInFactory([] { return std::make_shared<GoogleDriveSignIn>([](const QUrl &) {}); });

    // With a client id set, the sign-in gets as far as the waiting dialog.
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, QStringLiteral("client"));
    click("driveSignIn");
    auto *waiting = find<QProgressDialog>("driveSignInWaiting");
    ASSERT_NE(waiting, nullptr);
    waiting->cancel();
    // The half second gives any alert from the cancel time to appear; none may come.
    QTest::qWait(500);
    EXPECT_TRUE(alerts().isEmpty());

    // Without a client id the sign-in must fail and explain why in the alert.
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, QVariant());
    click("driveSignIn");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts().isEmpty(); }, 5000));
    EXPECT_EQ(alerts().first().message, "Ferrywing was unable to authenticate with Google Drive.");
    EXPECT_TRUE(alerts().first().informativeText.startsWith(
        "Please make sure you've allowed Ferrywing to access your Google Drive when asked for it. If you think this is "
        "an error, please submit the following error message to our support:\n\nThis build of Ferrywing has no "
        "Google OAuth client"))
        << alerts().first().informativeText.toStdString();
    EXPECT_TRUE(visible("driveSignIn"));
}

TEST_F(DrivePanelTest, ClosingTheWindowEndsASignInThatWaitsForTheBrowser)
{
    server().editConnection();
    editPanel().findChild<QVSettings_ServerDrivePanel *>()->setSignInFactory(
        [] { return std::make_shared<GoogleDriveSignIn>([](const QUrl &) {}); });
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, QStringLiteral("client"));
    click("driveSignIn");
    ASSERT_NE(find<QProgressDialog>("driveSignInWaiting"), nullptr);

    // Destroying the window while the sign-in waits must end that sign-in.
    window.reset();
    // Zero remaining work within 60000 ms shows the waiting sign-in was stopped rather than left
    // running.
    EXPECT_EQ(Dispatch::finishGlobalWork(60000), 0) << "the sign-in still waits";
    EXPECT_TRUE(alerts().isEmpty());
}
}
