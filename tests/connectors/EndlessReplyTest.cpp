// Services whose replies are kept in memory, against a server that never ends its reply: each request fails once
// the reply outgrows the client's cap, instead of taking the machine's memory.
#include "connectors/b2/QVB2Client.h"
#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleOAuthTokenEndpoint.h"
#include "platform/network/HttpClient.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/FakeHttpServer.h"

#include <gtest/gtest.h>

namespace {

class EndlessReplyTest : public testing::Test
{
protected:
    void SetUp() override { m_server.setReply({200, "OK", "{\"data\": [", {}, FakeHttpServer::Reply::Ending::NeverFlooding}); }
    void TearDown() override
    {
        UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthTokenUrl.key, QVariant());
    }

    QString origin() const { return QStringLiteral("http://") + QString::fromLatin1(m_server.origin()); }

    FakeHttpServer m_server;
};

TEST_F(EndlessReplyTest, TheB2AuthorizationFails)
{
    EXPECT_EQ(QVB2Client::clientWith({"account", "key", "bucket", "name"}, QUrl(origin())), nullptr);
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(EndlessReplyTest, TheGoogleTokenExchangeSaysTheReplyIsTooLarge)
{
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthTokenUrl.key,
                                       origin() + QStringLiteral("/token"));
    HttpClient http;

    const GoogleOAuthTokenEndpoint::Result result =
        GoogleOAuthTokenEndpoint(http).exchangeCode("code", "verifier", "http://127.0.0.1:1/");

    EXPECT_FALSE(result.token);
    EXPECT_TRUE(result.error.description.contains("larger than 8 MiB")) << result.error.description.toStdString();
}

}
