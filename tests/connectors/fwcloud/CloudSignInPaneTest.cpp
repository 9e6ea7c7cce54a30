// The sign-in pane's part after the site handed over the account: storing it, signing in through the API, fetching
// the upload keys, and the deletes the site's pages ask for.
#include "connectors/fwcloud/FWCloudConnector.h"
#include "connectors/fwcloud/FWCloudSettings.h"
#include "connectors/fwcloud/QVSettings_ServerCloudViewController.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/fwcloud/CloudFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QSignalSpy>

namespace {

// The fixture's signed-in connection is replaced by a bare one that has only a key, a name and a
// method. saveAndClose therefore has to fill in the token, e-mail and name itself.
class CloudSignInPaneTest : public CloudFixture
{
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // This runs even when the base SetUp returned early without peers, so tests that need no
        // peers still have a connection.
        useConnection({{CoreStrings::key, QString::fromLatin1(cloudKey)},
                       {CoreStrings::name, QStringLiteral("New Connection")},
                       {CoreStrings::uploadMethod, QStringLiteral("fwcloud")}});
        // The pane starts from the connection exactly as the store holds it.
        m_pane.setConnection(storedConnection());
    }

    void TearDown() override
    {
        // The deletion tests turn the question off; removing the setting restores the default for
        // the next test.
        UserDefaults::standard().remove(FWCloudSettings::suppressFWCloudDeletionAlert.key);
        CloudFixture::TearDown();
    }

    // The pane is built on the fixture host's connection store, so what it saves is what
    // storedConnection() reads back.
    QVSettings_ServerCloudViewController m_pane{host().connectionStore()};
};


TEST_F(CloudSignInPaneTest, SaveSignsInFetchesTheKeysAndClosesTheEditor)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    QSignalSpy closes(&m_pane, &QVSettings_ServerCloudViewController::closeRequested);
    // Signing in goes through the fake API and the close only follows the login reply, so the test
    // waits for it.
    m_pane.saveAndClose(FakeCloudApi::token, email);
    ASSERT_TRUE(waitFor([&] { return closes.count() == 1; })) << alertText();

    const QVariantMap stored = storedConnection();
    EXPECT_EQ(stored.value("token").toString(), FakeCloudApi::token);
    EXPECT_EQ(stored.value("email").toString(), email);
    EXPECT_EQ(stored.value(CoreStrings::name).toString(), email) << "a new connection is named after the account";
    EXPECT_EQ(stored.value("fwcloud_domain").toString(), domain);
    // The keys are stored one after the other, each in a request of its own.
    EXPECT_TRUE(waitFor([] { return keychainItem(FWCloudConnector::sessionTokenKind) == sessionToken; }));
    EXPECT_TRUE(waitFor([] { return !keychainItem(FWCloudConnector::secretKeyKind).isEmpty(); }));
    // Exactly one login request is expected, with no retry.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::login).size(), 1);
    EXPECT_TRUE(alerts().isEmpty()) << alertText();
}

TEST_F(CloudSignInPaneTest, ARefusedSignInKeepsTheAccountAndTheEditorOpen)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    QSignalSpy closes(&m_pane, &QVSettings_ServerCloudViewController::closeRequested);
    // The next login is refused. The alert and a kept token show that the pane reports the failure
    // without undoing the save.
    api().replyNextWith(FakeCloudApi::login, {401, R"({"message":"Invalid token"})"});
    m_pane.saveAndClose(FakeCloudApi::token, email);
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    EXPECT_EQ(alerts().first().message, QStringLiteral("Ferrywing was unable to authenticate with Ferrywing Cloud."));
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("Please make sure you're connected to the Internet. If you think this is an error, please "
                             "submit the following error message to our support:\n\nFerrywing Cloud was unable to "
                             "sign in."));
    EXPECT_EQ(closes.count(), 0);
    EXPECT_EQ(storedConnection().value("token").toString(), FakeCloudApi::token);
    // No key request means the refused login stops the flow before the keys are fetched.
    EXPECT_TRUE(api().requestsTo(FakeCloudApi::uploadKeys).isEmpty());
}

// This test has no peer check: with an empty e-mail there is no account to sign in, so the close
// is synchronous and is counted without waiting.
TEST_F(CloudSignInPaneTest, SaveWithoutAnAccountOnlyClosesTheEditor)
{
    QSignalSpy closes(&m_pane, &QVSettings_ServerCloudViewController::closeRequested);
    m_pane.saveAndClose(FakeCloudApi::token, {});
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(storedConnection().contains("token"));
}

TEST_F(CloudSignInPaneTest, TheSitesDeletesRemoveTheFileInsideThePageThenThePage)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    m_pane.setConnection(storedConnection());
    UserDefaults::standard().setObject(FWCloudSettings::suppressFWCloudDeletionAlert.key, true);
    // A URL with a landing page but no file, or with neither, starts nothing and returns false.
    EXPECT_FALSE(m_pane.jsDelete(QStringLiteral("https://cloud.ferrywing.net/?landingpage=lp/")));
    EXPECT_FALSE(m_pane.jsDelete(QStringLiteral("https://cloud.ferrywing.net/?other=1")));
    // With two file parameters, only a.png is deleted. The deletes are prefix + landing page +
    // file, that is "u/7/" + "lp/" + "a.png", and then the page folder "u/7/lp/".
    EXPECT_TRUE(m_pane.jsDelete(QStringLiteral("https://cloud.ferrywing.net/?file=old.png&file=a.png&landingpage=lp/")));
    // jsDelete only accepts the request; the delete calls reach the fake asynchronously.
    ASSERT_TRUE(waitFor([] { return api().requestsTo(FakeCloudApi::file).size() == 2; }));
    QStringList deleted;
    for (const FakeCloudApi::Request &request : api().requestsTo(FakeCloudApi::file))
        deleted << QString::fromLatin1(request.query);
    EXPECT_EQ(deleted, QStringList({"file=u/7/lp/a.png", "file=u/7/lp/"}));
}

// The question opens on the pane and the delete follows its answer, after the site's request has been handled.
TEST_F(CloudSignInPaneTest, TheSitesDeletesAskFirstUntilTheUserTurnsTheQuestionOff)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    m_pane.setConnection(storedConnection());
    // Returns the visible message box among the pane's children, or null once it has closed.
    const auto question = [this]() -> QMessageBox * {
        for (QMessageBox *box : m_pane.findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    };
    const auto deletes = [] { return api().requestsTo(FakeCloudApi::file).size(); };
    // The expected delete counts add up across cases (0, 1, 2) because the fake keeps its requests
    // between them. A checked box with Cancel turns nothing off.
    const struct
    {
        const char *button;
        bool checked;  // "Do not show this message again"
        qsizetype deletes;
        bool turnedOff;
    } cases[] = {
        {"Cancel", true, 0, false},
        {"Delete from Ferrywing Cloud", false, 1, false},
        {"Delete from Ferrywing Cloud", true, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(m_pane.jsDelete(QStringLiteral("https://cloud.ferrywing.net/?file=a.png")));
        QMessageBox *box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), "The file a.png cannot be downloaded anymore once it has been deleted. You "
                                          "cannot undo this.");
        box->checkBox()->setChecked(c.checked);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String(c.button))
                button->click();
        }
        // Waiting for both conditions ensures that the box has closed and that any delete has
        // landed before the setting is read.
        ASSERT_TRUE(waitFor([&] { return question() == nullptr && deletes() == c.deletes; })) << deletes();
        EXPECT_EQ(UserDefaults::standard().boolValue(FWCloudSettings::suppressFWCloudDeletionAlert.key), c.turnedOff);
    }
    // By now the last case has turned the question off, so this delete should go out without a
    // box.
    ASSERT_TRUE(m_pane.jsDelete(QStringLiteral("https://cloud.ferrywing.net/?file=b.png")));
    EXPECT_EQ(question(), nullptr) << "turned off";
    EXPECT_TRUE(waitFor([&] { return deletes() == 3; }));
}

TEST_F(CloudSignInPaneTest, TheSiteGetsTheProgramsHeadersAndTheTokenOnceThereIsOne)
{
    // Before any token is known, the headers carry only the platform and the version.
    QJsonObject headers = m_pane.requestHeaders();
    EXPECT_EQ(headers.value("X-Ferrywing-Platform").toString(), QStringLiteral("OSX"));
    // The version contains a space, as in "4.0 0", which the window test sends.
    EXPECT_TRUE(headers.value("X-Ferrywing-Version").toString().contains(QLatin1Char(' ')));
    EXPECT_FALSE(headers.contains("Authorization"));
    // cloudConnection() carries the token, so the next call adds "Token " + token as
    // Authorization.
    m_pane.setConnection(cloudConnection());
    headers = m_pane.requestHeaders();
    EXPECT_EQ(headers.value("Authorization").toString(), "Token " + FakeCloudApi::token);
}

}  // namespace
