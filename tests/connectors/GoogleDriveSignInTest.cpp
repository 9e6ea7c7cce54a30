// The sign-in runs its real flow against the fake Google: a stand-in browser follows the authorization page's
// redirect to the program's loopback listener, as a person's browser would after "Allow".
#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleDriveSignIn.h"
#include "connectors/googledrive/GoogleDriveToken.h"
#include "connectors/googledrive/QVSettings_ServerDrivePanel.h"
#include "core/CoreStrings.h"
#include "core/connections/ConnectionStore.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpClient.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/support/AccountClient.h"

#include <QPushButton>
#include <QThread>
#include <QUrlQuery>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

// Opens the page, is sent on to the authorization page, and follows its redirect with the answer changed by tamper
// (nothing changed by default), as the account sender.
GoogleDriveSignIn::OpenBrowser browser(std::function<void(QUrlQuery &answer)> tamper = {}, uid_t sender = geteuid())
{
    return [tamper, sender](const QUrl &url) {
        // What a browser is started with is for every account to read.
        EXPECT_FALSE(url.hasQuery()) << url.toString().toStdString();
        Dispatch::global(Dispatch::Priority::Low, [url, tamper, sender] {
            HttpClient http;
            HttpRequest start;
            start.url = url;
            const HttpResponse forward = http.send(start);
            if (forward.statusCode != 302)
                return;
            HttpRequest page;
            page.url = QUrl(forward.headers.value(QStringLiteral("Location")));
            const HttpResponse redirect = http.send(page);
            if (redirect.statusCode != 302)
                return;
            QUrl back(redirect.headers.value(QStringLiteral("Location")));
            QUrlQuery answer(back);
            if (tamper)
                tamper(answer);
            back.setQuery(answer);
            if (sender != geteuid()) {
                AccountClient::exchange(sender, AF_INET, static_cast<quint16>(back.port()),
                                        "GET " + back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                                            + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                return;
            }
            HttpRequest listener;
            listener.url = back;
            http.send(listener);
        });
    };
}

class GoogleDriveSignInTest : public ConnectorFixture
{
protected:
    static QString key() { return QString::fromLatin1(driveKey); }
};

TEST(GoogleDriveSignInChallengeTest, ChallengeIsTheBase64UrlOfTheVerifiersSha256)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(GoogleDriveSignIn::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST_F(GoogleDriveSignInTest, SignInInTheBrowserSignsTheConnectionInWithoutRestart)
{
    SKIP_WITHOUT_PEERS();
    saveConnections({driveConnection()});
    GoogleDriveToken::remove(key());
    GoogleDriveClient controller(driveConnection());
    ASSERT_FALSE(controller.isSignedIn());

    const GoogleDriveSignIn::Result result = GoogleDriveSignIn(browser()).run();

    ASSERT_TRUE(result.token) << result.error.description.toStdString();
    EXPECT_EQ(result.token->email, FakeGoogleDrive::email);
    std::optional<QString> keychainError;
    QObject context;
    controller.takeSignIn(*result.token, [&](const QString &error) { keychainError = error; }, &context);
    ASSERT_TRUE(waitFor([&] { return keychainError.has_value(); }));
    EXPECT_TRUE(keychainError->isEmpty()) << keychainError->toStdString();
    EXPECT_TRUE(controller.isSignedIn());
    EXPECT_EQ(controller.signedInUsername(), FakeGoogleDrive::email);
    // Read back from the keychain, as every upload's client does.
    EXPECT_EQ(GoogleDriveClient(driveConnection()).signedInUsername(), FakeGoogleDrive::email);
    const FakeGoogleDrive::Request authorization = drive().requestsTo("GET", "/o/oauth2/v2/auth").last();
    EXPECT_EQ(authorization.query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://www.googleapis.com/auth/drive.file"));

    bool signedOut = false;
    controller.signOut([&] { signedOut = true; });
    EXPECT_FALSE(controller.isSignedIn());
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    EXPECT_FALSE(GoogleDriveToken::read(key()));
}

// A new connection takes the account's address once signed in, apart from another connection of that account.
TEST_F(GoogleDriveSignInTest, ANewConnectionIsNamedAfterTheAccountItSignsIn)
{
    SKIP_WITHOUT_PEERS();
    const QVariantMap other = driveConnection(
        {{CoreStrings::key, QStringLiteral("other-drive")}, {CoreStrings::name, FakeGoogleDrive::email}});
    saveConnections({driveConnection({{CoreStrings::name, QStringLiteral("New Connection")}}), other});
    GoogleDriveToken::remove(key());
    ConnectionStore &store = host().connectionStore();
    QVSettings_ServerDrivePanel panel(store);
    panel.setSignInFactory([] { return std::make_shared<GoogleDriveSignIn>(browser()); });
    panel.setConnection(store.connectionWithKey(key()));
    panel.findChild<QPushButton *>(QStringLiteral("driveSignIn"))->click();
    ASSERT_TRUE(waitFor([&] { return panel.isSignedIn(); }));
    const QString named = FakeGoogleDrive::email + QStringLiteral(" (2)");
    ASSERT_TRUE(waitFor([&] { return store.getConnectionWithKey(key()).value(CoreStrings::name) == named; }))
        << store.getConnectionWithKey(key()).value(CoreStrings::name).toString().toStdString();
    EXPECT_EQ(store.getConnectionWithKey(QStringLiteral("other-drive")), other);
}

// Only the answer to this sign-in counts: a wrong state is turned away and the sign-in keeps waiting.
TEST_F(GoogleDriveSignInTest, AnswersThatDoNotEndInTokensAreErrors)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        const char *what;
        std::function<void(QUrlQuery &)> tamper;
        bool denied;
        QString description;  // what the error says; empty: the sign-in is cancelled
        uid_t sender = geteuid();
    };
    const QList<Case> cases{
        {"access denied", {}, true, QStringLiteral("Google refused the sign-in: access_denied")},
        {"another state",
         [](QUrlQuery &answer) {
             answer.removeAllQueryItems(QStringLiteral("state"));
             answer.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
         },
         false, {}},
        {"made-up code",
         [](QUrlQuery &answer) {
             answer.removeAllQueryItems(QStringLiteral("code"));
             answer.addQueryItem(QStringLiteral("code"), QStringLiteral("made-up"));
         },
         false, QStringLiteral("invalid_grant")},
        // The answer with the right state, from another account on the machine: its connection is refused unanswered.
        {"the answer from another account", {}, false, {}, AccountClient::nobody},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sender != geteuid() && !AccountClient::canActAsOthers())
            continue;
        drive().setDenyAccess(c.denied);
        GoogleDriveSignIn signIn(browser(c.tamper, c.sender));
        if (c.description.isEmpty()) {
            // Nothing ends the wait but the user.
            Dispatch::global(Dispatch::Priority::Low, [&signIn] {
                QThread::msleep(1500);
                signIn.cancel();
            });
        }
        const GoogleDriveSignIn::Result result = signIn.run();
        drive().setDenyAccess(false);

        EXPECT_FALSE(result.token);
        EXPECT_EQ(result.cancelled(), c.description.isEmpty());
        if (!c.description.isEmpty()) {
            EXPECT_EQ(result.error.description, c.description);
        }
    }
}

TEST_F(GoogleDriveSignInTest, WithoutClientRegistrationTheSignInSaysWhatIsMissing)
{
    SKIP_WITHOUT_PEERS();
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, QVariant());
    bool opened = false;

    const GoogleDriveSignIn::Result result = GoogleDriveSignIn([&opened](const QUrl &) { opened = true; }).run();

    EXPECT_FALSE(opened);
    EXPECT_FALSE(result.cancelled());
    EXPECT_TRUE(result.error.description.contains(GoogleDriveSettings::googleOAuthClientId.key));
}

}
