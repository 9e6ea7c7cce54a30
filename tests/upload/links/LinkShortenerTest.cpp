/*
 * Tests how the engine shortens a copied link before it reaches the clipboard, with a local
 * FakeHttpServer standing for both the product shortener and a custom one. The fixture points both
 * services at that server and fixes the clock, so the product request's time stamp is known. It
 * also stores the key the signature uses and makes any unplanned request answer 500. The
 * parameterised cases set the shortener settings, the server's reply and the expected clipboard,
 * request count and alert; every failure keeps the long link. Further tests cover the signed
 * query, custom methods, caching, Base64 text, a silent server, the callback entry point, the
 * digest and address escaping.
 */
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/upload/EngineFixture.h"
#include "tests/support/FakeHttpServer.h"
#include "upload/links/LinkShortener.h"
#include "upload/links/RequestSignature.h"
#include "upload/links/ShortLinkRequest.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"

#include <QTcpServer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;

const QString longLink = QStringLiteral("https://files.example.net/up/holiday.png");
const QString serviceKey = QStringLiteral("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0");
// The fixed clock; its seconds are the ts value productShortener insists on.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1772600767, Qt::UTC);

// The product's shortener as it checks requests: a fresh time stamp signed with the key it shares with the program.
Reply productShortener(const Request &request)
{
    // Accepts only a GET whose ts equals the fixed seconds and whose s is the md5 of serviceKey
    // followed by ts. Anything else gets a 403, which the engine must treat as a failure.
    const QUrlQuery query(QUrl::fromEncoded(request.target).query());
    const QString timestamp = query.queryItemValue(QStringLiteral("ts"));
    if (request.method != "GET" || timestamp != QStringLiteral("1772600767")
        || query.queryItemValue(QStringLiteral("s")) != RequestSignature::md5(serviceKey + timestamp))
        return {403, "Forbidden", "signature mismatch", {}};
    return {200, "OK", "https://fwy.test/abc", {}};
}

// configure adds shortener settings on top of the fixture's. An empty reply keeps the fixture's
// 500 handler. requests counts what the server received, and alert is empty when no alert may
// appear.
struct ShortenerCase
{
    const char *name;
    std::function<void(SecureDefaults &)> configure;
    std::function<Reply(const Request &)> reply;
    QString clipboard;
    int requests;
    QString alert;
};

// Any status other than 200 gets the reason text Error.
Reply answer(const QByteArray &body, int status = 200)
{
    return {status, status == 200 ? "OK" : "Error", body, {}};
}

// method selects the custom request form; CustomRequestByMethod shows 1 as GET and 0 and 2 as
// POST.
void useCustom(SecureDefaults &settings, int method)
{
    settings.setValue(UploadSettings::shortener, true);
    settings.setValue(UploadSettings::shortenerCustom, true);
    settings.setValue(UploadSettings::shortenerMethod, method);
}

void useProduct(SecureDefaults &settings)
{
    settings.setValue(UploadSettings::shortener, true);
    settings.setValue(UploadSettings::shortenerFerwy, true);
}

const ShortenerCase shortenerCases[] = {
    {"ProductSigned", useProduct, productShortener, "https://fwy.test/abc", 1, {}},
    {"ProductNotALink", useProduct, [](const Request &) { return answer("not-a-link"); }, longLink, 1, {}},
    {"ProductRefuses", useProduct, [](const Request &) { return answer("no", 403); }, longLink, 1, {}},
    {"CustomGetJson", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer(R"({"shorturl":"https://s.test/x"})"); }, "https://s.test/x", 1, {}},
    {"CustomGetDataUrl", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer(R"({"data":{"url":"https://s.test/d"}})"); }, "https://s.test/d", 1, {}},
    {"CustomShortUrlHttps", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer(R"({"shortUrl":"s.test/abc","https":true})"); }, "https://s.test/abc", 1,
     {}},
    {"CustomShortUrlHttp", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer(R"({"shortUrl":"s.test/abc"})"); }, "http://s.test/abc", 1, {}},
    {"CustomPlainText", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer("https://s.test/p"); }, "https://s.test/p", 1, {}},
    {"CustomJsonWithoutLink", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer(R"({"status":"ok"})"); }, longLink, 1, {}},
    {"CustomNotALink", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer("<html>oops</html>"); }, longLink, 1, {}},
    {"CustomServerError", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) { return answer("https://s.test/500", 500); }, longLink, 1, {}},
    {"CustomReplyThatNeverEnds", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) {
         // A reply that does not finish must not hold the copy; the long link stays after the
         // single request.
         return Reply{200, "OK", "https://s.test/endless", {}, Reply::Ending::NeverFlooding};
     },
     longLink, 1, {}},
    {"ProductReplyThatNeverEnds", useProduct,
     [](const Request &) { return Reply{200, "OK", "https://fwy.test/endless", {}, Reply::Ending::NeverFlooding}; },
     longLink, 1, {}},
    {"CustomRedirectToAnotherHost", [](SecureDefaults &s) { useCustom(s, 1); },
     [](const Request &) {
         // The redirect to another host is not followed: exactly one request arrives and the long
         // link stays.
         return Reply{302, "Found", "https://evil.test/x", {{"Location", "http://evil.test/x"}}};
     },
     longLink, 1, {}},
    {"CustomNotConfigured",
     [](SecureDefaults &s) {
         useCustom(s, 1);
         // An empty endpoint means no request is sent; the engine alerts instead.
         s.setValue(UploadSettings::shortenerEndpoint, QString());
     },
     {}, longLink, 0, "Custom URL shortener not configured"},
    // Once Google's shortener, which closed in 2019.
    {"NoShortenerChosen", [](SecureDefaults &s) { s.setValue(UploadSettings::shortener, true); }, productShortener,
     "https://fwy.test/abc", 1, {}},
    {"Off", [](SecureDefaults &) {}, {}, longLink, 0, {}},
};

class LinkShortenerTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Clock::setNowForTesting([] { return now; });
        SecureDefaults &settings = SecureDefaults::shared();
        // Both specific shortener choices start off, so each case turns on only what it needs;
        // NoShortenerChosen shows that with neither, the product service is used.
        for (const Setting<bool> *setting : {&UploadSettings::shortenerCustom, &UploadSettings::shortenerFerwy})
            settings.setValue(*setting, false);
        // The custom endpoint carries no scheme, yet requests reach the server at path /s, as
        // CustomRequestByMethod checks.
        settings.setValue(UploadSettings::shortenerEndpoint, QStringLiteral("127.0.0.1:%1/s").arg(m_server.port()));
        settings.setValue(UploadSettings::shortenerParameter, QStringLiteral("url"));
        settings.setValue(UploadSettings::shortenerMethod, 0);
        UserDefaults::standard().setObject(UploadSettings::shortenerFerwyAddress.key,
                                           QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()));
        UserDefaults::standard().setObject(UploadSettings::productRequestKey.key, serviceKey);
        // Requests that no case expects get a 500, so they leave the long link and still show in
        // the request count.
        m_server.setHandler([](const Request &) { return answer("unexpected request", 500); });
        // The clipboard starts with other text, so a copy that wrote nothing would show.
        Pasteboard::setString(QStringLiteral("before"));
    }
    void TearDown() override
    {
        // The fixed clock is cleared so later tests see real time.
        Clock::setNowForTesting({});
        EngineFixture::TearDown();
    }

    // Passes true as copySuccessUrl's second argument and an optional hash, then waits for the
    // engine, so the clipboard is final when checked.
    void copy(const std::shared_ptr<UploadEngine> &engine, const QString &link, const QString &hash = {})
    {
        engine->copySuccessUrl(link, true, hash);
        waitUntilDone(engine);
    }

    FakeHttpServer m_server;
};

class ShortenerCaseTest : public LinkShortenerTest, public testing::WithParamInterface<ShortenerCase>
{ };

TEST_P(ShortenerCaseTest, ClipboardHoldsTheShortLinkOrKeepsTheLongOne)
{
    const ShortenerCase &c = GetParam();
    c.configure(SecureDefaults::shared());
    if (c.reply)
        m_server.setHandler(c.reply);
    copy(UploadEngine::create(), longLink);

    EXPECT_EQ(Pasteboard::string(), c.clipboard);
    EXPECT_EQ(m_server.requests().size(), c.requests);
    if (c.alert.isEmpty()) {
        // The message of an unexpected alert is printed to show which check went wrong.
        EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString();
    } else {
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message, c.alert);
    }
}

// Each case runs as its own test, named after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, ShortenerCaseTest, testing::ValuesIn(shortenerCases),
                         [](const testing::TestParamInfo<ShortenerCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LinkShortenerTest, ProductRequestCarriesTheSignedLink)
{
    useProduct(SecureDefaults::shared());
    m_server.setHandler(productShortener);
    copy(UploadEngine::create(), longLink);

    ASSERT_EQ(m_server.requests().size(), 1);
    // The query holds s, ts and url in that order. The link goes in unescaped because it contains
    // nothing escapedAddress changes.
    EXPECT_EQ(m_server.requests().first().target,
              "/?s=" + RequestSignature::md5(serviceKey + QStringLiteral("1772600767")).toLatin1()
                  + "&ts=1772600767&url=https://files.example.net/up/holiday.png");
}

TEST_F(LinkShortenerTest, CustomRequestByMethod)
{
    m_server.setHandler([](const Request &) { return answer("https://s.test/p"); });
    // Method 1 sends a GET with no body. Methods 0 and 2 send a POST with content type
    // application/json and the body url=<link>. In all three, the link is also in the query under
    // the parameter name.
    const struct
    {
        int method;
        QByteArray httpMethod;
        QByteArray contentType;
        QByteArray body;
    } cases[] = {
        {1, "GET", "", ""},
        {0, "POST", "application/json", "url=" + longLink.toLatin1()},
        {2, "POST", "application/json", "url=" + longLink.toLatin1()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        useCustom(SecureDefaults::shared(), c.method);
        // Counting before each copy isolates this case's request, since earlier cases leave theirs
        // in the server's list.
        const int before = m_server.requests().size();
        copy(UploadEngine::create(), longLink);
        ASSERT_EQ(m_server.requests().size(), before + 1);
        const Request request = m_server.requests().last();
        EXPECT_EQ(request.method, c.httpMethod);
        EXPECT_EQ(request.target, "/s?url=" + longLink.toLatin1());
        EXPECT_EQ(request.headers.value("content-type"), c.contentType);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(Pasteboard::string(), QStringLiteral("https://s.test/p"));
    }
}

// The second copy of a link, hash and all, takes its short link from the engine's cache.
TEST_F(LinkShortenerTest, CacheAnswersTheSecondCopy)
{
    useProduct(SecureDefaults::shared());
    m_server.setHandler(productShortener);
    // The cache key is the link, a '#', then this 64-character hash.
    const QString hash(64, QLatin1Char('a'));
    std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    copy(engine, longLink, hash);
    // The clipboard changes between the two copies, so the second copy's write is visible.
    Pasteboard::setString(QStringLiteral("something else"));
    copy(engine, longLink, hash);

    EXPECT_EQ(Pasteboard::string(), QStringLiteral("https://fwy.test/abc"));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(engine->shortenedUrls().keys(), QStringList{longLink + QLatin1Char('#') + hash});
}

// A dropped text: the product shortener is told it is Base64, and the user sees the text itself.
TEST_F(LinkShortenerTest, DroppedTextIsShortenedAsBase64)
{
    // The engine is given the Base64 form of the text. The server must see it under url with
    // base64=YES, while the notification shows the decoded text with its space.
    m_server.setHandler([](const Request &) { return answer("https://fwy.test/t"); });
    const QString text = QStringLiteral("https://example.net/a path");
    const QString encoded = QString::fromLatin1(text.toUtf8().toBase64());
    std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setForceShorten(true);
    engine->setBase64Shorten(true);
    engine->shorten(encoded);
    waitUntilDone(engine);

    ASSERT_EQ(m_server.requests().size(), 1);
    const QUrlQuery query(QUrl::fromEncoded(m_server.requests().first().target).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("url")), encoded);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("base64")), QStringLiteral("YES"));
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("https://fwy.test/t"));
    EXPECT_EQ(delivered(), (QList<DeliveredNotification>{{QStringLiteral("URL has been shortened!"), text}}));
}

// A shortener that takes the connection and never answers holds the request only until the time-out.
TEST_F(LinkShortenerTest, SilentShortenerEndsWithTheTimeOut)
{
    // This server accepts connections but never replies, and the product address is pointed at it,
    // bypassing m_server.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    useProduct(SecureDefaults::shared());
    UserDefaults::standard().setObject(UploadSettings::shortenerFerwyAddress.key,
                                       QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    // A LinkShortener built directly with the arguments false, false and 1. Once the request ends
    // without an answer, the result keeps the long link and carries an error.
    const LinkShortener::Result result = LinkShortener(false, false, 1).getShortenedURL(longLink);
    EXPECT_EQ(result.link, longLink);
    EXPECT_FALSE(result.error.isEmpty());
}

// The entry point of the history and the recent uploads.
TEST_F(LinkShortenerTest, RequestCallsBackOnTheMainThread)
{
    useProduct(SecureDefaults::shared());
    m_server.setHandler(productShortener);
    // With a context object, the callback receives the short link.
    QObject context;
    std::optional<QString> answered;
    ShortLinkRequest::shorten(longLink, &context, [&answered](const QString &shortLink) { answered = shortLink; });
    ASSERT_TRUE(waitFor([&answered] { return answered.has_value(); }));
    EXPECT_EQ(*answered, QStringLiteral("https://fwy.test/abc"));

    m_server.setHandler([](const Request &) { return answer("no", 500); });
    answered.reset();
    // With no context and a 500 reply, the callback is still made, with an empty QString.
    ShortLinkRequest::shorten(longLink, nullptr, [&answered](const QString &shortLink) { answered = shortLink; });
    ASSERT_TRUE(waitFor([&answered] { return answered.has_value(); }));
    EXPECT_EQ(*answered, QString());
}

TEST(RequestSignatureTest, Md5OfTheTextUpToItsFirstZero)
{
    const struct
    {
        QString text;
        const char *digest;
    } cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "0cc175b9c0f1b6a831c399e269772661"},
        {QStringLiteral("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    // Digests come back as lowercase hex; the case with an embedded QChar(0) pins how the digest
    // treats text after a zero.
    for (const auto &c : cases)
        EXPECT_EQ(RequestSignature::md5(c.text), QString::fromLatin1(c.digest)) << c.text.toStdString();
}

TEST(LinkShortenerAddressTest, EscapesOnlyWhatMayNotStandInAnAddress)
{
    const struct
    {
        const char *address;
        const char *escaped;
    } cases[] = {
        {"http://h/?s=1&ts=2&url=https://x.test/a#b", "http://h/?s=1&ts=2&url=https://x.test/a#b"},
        {"http://h/?url=a b<c>\"d\"", "http://h/?url=a%20b%3Cc%3E%22d%22"},
        {"http://h/?url=100%", "http://h/?url=100%25"},
        {"http://h/?url=\xc3\xa9{|}^`\\", "http://h/?url=%C3%A9%7B%7C%7D%5E%60%5C"},
    };
    // ?, &, = and # stay as they are. Spaces, angle brackets, quotes, a lone %, braces, |, ^, `
    // and backslash are percent-encoded, and é goes in as its UTF-8 bytes %C3%A9.
    for (const auto &c : cases)
        EXPECT_EQ(LinkShortener::escapedAddress(QString::fromUtf8(c.address)), QString::fromLatin1(c.escaped));
}

}
