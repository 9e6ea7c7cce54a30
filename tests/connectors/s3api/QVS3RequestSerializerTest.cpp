#include "connectors/s3api/QVS3RequestSerializer.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using Fields = QList<HttpHeaders::Field>;

HttpHeaders headersOf(const Fields &fields)
{
    HttpHeaders headers;
    for (const auto &[name, value] : fields)
        headers.append(name, value);
    return headers;
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha256, data).toHex());
}

const QString emptySha256 = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
const QString welcomeSha256 = QStringLiteral("44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");

// The public Signature Version 4 test suite (2015-08-30): AKIDEXAMPLE, us-east-1, service "service".
struct SuiteCase
{
    const char *name;
    QString method;
    QString canonicalURI;
    QString query;
    Fields extraHeaders;
    QByteArray body;
    QString canonicalRequestSha256;  // empty where the suite's value is not listed here
    QString signature;
};

class SignatureV4Suite : public testing::TestWithParam<SuiteCase>
{
};

TEST_P(SignatureV4Suite, CanonicalRequestStringToSignAndSignature)
{
    const SuiteCase &c = GetParam();
    HttpHeaders headers = headersOf({{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}});
    for (const auto &[name, value] : c.extraHeaders)
        headers.append(name, value);

    const QString canonical = QVS3RequestSerializer::getCanonicalizedRequest(c.method, c.canonicalURI, c.query,
                                                                             headers, sha256Hex(c.body));
    if (!c.canonicalRequestSha256.isEmpty()) {
        EXPECT_EQ(sha256Hex(canonical.toUtf8()), c.canonicalRequestSha256);
    }
    const QString stringToSign = QVS3RequestSerializer::getStringToSign(
        "20150830T123600Z", "20150830/us-east-1/service/aws4_request", canonical);
    EXPECT_EQ(stringToSign, "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
                                + sha256Hex(canonical.toUtf8()));
    const QByteArray key = QVS3RequestSerializer::getV4DerivedKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                                                                  "20150830", "us-east-1", "service");
    EXPECT_EQ(Crypto::hmac(Crypto::Algorithm::Sha256, key, stringToSign.toUtf8()).toHex(), c.signature.toLatin1());
}

INSTANTIATE_TEST_SUITE_P(
    Aws, SignatureV4Suite,
    testing::Values(
        SuiteCase{"get_vanilla", "GET", "/", "", {}, {},
                  "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63",
                  "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
        SuiteCase{"get_vanilla_query_order_key_case", "GET", "/", "Param2=value2&Param1=value1", {}, {}, "",
                  "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
        SuiteCase{"get_vanilla_empty_query_key", "GET", "/", "Param1=value1", {}, {}, "",
                  "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
        SuiteCase{"get_vanilla_utf8_query", "GET", "/", "%E1%88%B4=bar", {}, {}, "",
                  "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04"},
        SuiteCase{"get_utf8", "GET", "/%E1%88%B4", "", {}, {}, "",
                  "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
        SuiteCase{"get_space", "GET", "/example%20space/", "", {}, {}, "",
                  "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"},
        SuiteCase{"get_header_value_trim", "GET", "/", "", {{"My-Header1", "value1"}, {"My-Header2", "\"a   b   c\""}},
                  {}, "", "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
        SuiteCase{"post_vanilla", "POST", "/", "", {}, {}, "",
                  "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
        SuiteCase{"post_vanilla_query", "POST", "/", "Param1=value1", {}, {}, "",
                  "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
        SuiteCase{"post_header_key_sort", "POST", "/", "", {{"My-Header1", "value1"}}, {}, "",
                  "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
        SuiteCase{"post_header_value_case", "POST", "/", "", {{"My-Header1", "VALUE1"}}, {}, "",
                  "cdbc9802e29d2942e5e10b5bccfdd67c5f22c7c4e8ae67b53629efa58b974b7d"},
        SuiteCase{"post_x_www_form_urlencoded", "POST", "/", "",
                  {{"Content-Type", "application/x-www-form-urlencoded"}}, "Param1=value1", "",
                  "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
        SuiteCase{"post_x_www_form_urlencoded_parameters", "POST", "/", "",
                  {{"Content-Type", "application/x-www-form-urlencoded; charset=utf8"}}, "Param1=value1", "",
                  "1a72ec8f64bd914b0e42e42607c7fbce7fb2c7465f63e3092b3b0d39fa77a6fe"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SignatureV4Suite, GetVanillaCanonicalRequestText)
{
    const HttpHeaders headers = headersOf({{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}});
    EXPECT_EQ(QVS3RequestSerializer::getCanonicalizedRequest("GET", "/", "", headers, emptySha256),
              "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" + emptySha256);
}

TEST(SignatureV4Suite, DerivedKeyOfTheDocumentedExample)
{
    EXPECT_EQ(QVS3RequestSerializer::getV4DerivedKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20120215",
                                                     "us-east-1", "iam")
                  .toHex(),
              "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

QVS3RequestSerializer documentationSerializer(const QString &bucket, const QString &secret)
{
    QVS3RequestSerializer serializer;
    serializer.setBucket(bucket);
    serializer.setAccessKeyID("AKIAIOSFODNN7EXAMPLE", secret);
    return serializer;
}

HttpRequest requestOf(const QByteArray &method, const QString &url, const Fields &fields)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    request.headers = headersOf(fields);
    return request;
}

// The S3 documentation's single-chunk examples, signed from the request itself.
struct S3ExampleCase
{
    const char *name;
    HttpRequest request;
    QString authorization;
};

class SignatureV4S3Examples : public testing::TestWithParam<S3ExampleCase>
{
};

TEST_P(SignatureV4S3Examples, AuthorizationFromRequest)
{
    const auto serializer = documentationSerializer("examplebucket", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
    EXPECT_EQ(serializer.authorizationV4(GetParam().request), GetParam().authorization);
}

const QString exampleHost = QStringLiteral("examplebucket.s3.amazonaws.com");
const QString exampleCredential =
    QStringLiteral("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, ");

INSTANTIATE_TEST_SUITE_P(
    Aws, SignatureV4S3Examples,
    testing::Values(
        S3ExampleCase{"get_object_range",
                      requestOf("GET", "https://examplebucket.s3.amazonaws.com/test.txt",
                                {{"Host", exampleHost},
                                 {"Range", "bytes=0-9"},
                                 {"x-amz-content-sha256", emptySha256},
                                 {"x-amz-date", "20130524T000000Z"}}),
                      exampleCredential + "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
                                          "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        S3ExampleCase{"put_object",
                      requestOf("PUT", "https://examplebucket.s3.amazonaws.com/test$file.text",
                                {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                                 {"Host", exampleHost},
                                 {"x-amz-content-sha256", welcomeSha256},
                                 {"x-amz-date", "20130524T000000Z"},
                                 {"x-amz-storage-class", "REDUCED_REDUNDANCY"}}),
                      exampleCredential
                          + "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
                            "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        S3ExampleCase{"list_objects",
                      requestOf("GET", "https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J",
                                {{"Host", exampleHost},
                                 {"x-amz-content-sha256", emptySha256},
                                 {"x-amz-date", "20130524T000000Z"}}),
                      exampleCredential + "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                                          "Signature=34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"}),
    [](const auto &info) { return std::string(info.param.name); });

// The S3 Developer Guide's Signature Version 2 examples, signed from the request with its documented Date.
struct V2ExampleCase
{
    const char *name;
    QString bucket;
    HttpRequest request;
    QString signature;
};

class SignatureV2Examples : public testing::TestWithParam<V2ExampleCase>
{
};

TEST_P(SignatureV2Examples, AuthorizationFromRequest)
{
    const auto serializer = documentationSerializer(GetParam().bucket, "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
    EXPECT_EQ(serializer.authorizationV2(GetParam().request), "AWS AKIAIOSFODNN7EXAMPLE:" + GetParam().signature);
}

INSTANTIATE_TEST_SUITE_P(
    Aws, SignatureV2Examples,
    testing::Values(
        V2ExampleCase{"get_object", "johnsmith",
                      requestOf("GET", "https://johnsmith.s3.amazonaws.com/photos/puppy.jpg",
                                {{"Host", "johnsmith.s3.amazonaws.com"}, {"Date", "Tue, 27 Mar 2007 19:36:42 +0000"}}),
                      "bWq2s1WEIj+Ydj0vQ697zp+IXMU="},
        V2ExampleCase{"put_object", "johnsmith",
                      requestOf("PUT", "https://s3.amazonaws.com/johnsmith/photos/puppy.jpg",
                                {{"Content-Type", "image/jpeg"},
                                 {"Content-Length", "94328"},
                                 {"Host", "s3.amazonaws.com"},
                                 {"Date", "Tue, 27 Mar 2007 21:15:45 +0000"}}),
                      "MyyxeRY7whkBe+bq8fHCL/2kKUg="},
        V2ExampleCase{"list_ignores_query", "johnsmith",
                      requestOf("GET", "https://johnsmith.s3.amazonaws.com/?prefix=photos&max-keys=50&marker=puppy",
                                {{"User-Agent", "Mozilla/5.0"}, {"Date", "Tue, 27 Mar 2007 19:42:41 +0000"}}),
                      "htDYFYduRNen8P9ZfE/s9SuKy0U="},
        V2ExampleCase{"upload_with_amz_headers", "static.johnsmith.net",
                      requestOf("PUT", "http://static.johnsmith.net:8080/db-backup.dat.gz",
                                {{"User-Agent", "curl/7.15.5"},
                                 {"Date", "Tue, 27 Mar 2007 21:06:08 +0000"},
                                 {"x-amz-acl", "public-read"},
                                 {"content-type", "application/x-download"},
                                 {"Content-MD5", "4gJE4saaMU4BqNR0kLY+lw=="},
                                 {"X-Amz-Meta-ReviewedBy", "joe@johnsmith.net"},
                                 {"X-Amz-Meta-ReviewedBy", "jane@johnsmith.net"},
                                 {"X-Amz-Meta-FileChecksum", "0x02661779"},
                                 {"X-Amz-Meta-ChecksumAlgorithm", "crc32"},
                                 {"Content-Encoding", "gzip"},
                                 {"Content-Length", "5913339"}}),
                      "ilyl83RwaSoYIEdixDQcA4OnAnc="},
        V2ExampleCase{"list_all_buckets", "",
                      requestOf("GET", "https://s3.amazonaws.com/", {{"Date", "Wed, 28 Mar 2007 01:29:59 +0000"}}),
                      "qGdzdERIC03wnaRNKh6OqZehG9s="}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CanonicalQueryString, FollowsTheBuildersOwnRules)
{
    const std::pair<QString, QString> cases[] = {
        {"tagging=1&foo=bar", "foo=bar&tagging=1"},
        {"tagging", ""},  // an item without "=" is left out
        {"", ""},
        {"b=2&a=1&b=3", "a=1&b=3"},  // a later equal name replaces an earlier one
        {"Zeta=1&alpha=2", "alpha=2&Zeta=1"},
        {"k=a%20b&x=y=z", "k=a%20b"},
    };
    for (const auto &[query, canonical] : cases)
        EXPECT_EQ(QVS3RequestSerializer::getCanonicalizedQueryString(query), canonical) << query.toStdString();
}

TEST(CanonicalHeaders, SortedLowerCasedWithBlankRunsCollapsed)
{
    const HttpHeaders headers = headersOf({{"X-Amz-Date", "1"}, {"content-type", "a  \t b"}, {"Host", "h"}});
    EXPECT_EQ(QVS3RequestSerializer::getCanonicalizedHeaderString(headers), "content-type:a b\nhost:h\nx-amz-date:1\n");
    EXPECT_EQ(QVS3RequestSerializer::getSignedHeadersString(headers), "content-type;host;x-amz-date");
}

TEST(RegionTable, EndpointHostsToRegionNames)
{
    const std::pair<QString, QString> cases[] = {
        {"s3.amazonaws.com", "us-east-1"},
        {"s3-us-west-2.amazonaws.com", "us-west-2"},
        {"s3-us-west-1.amazonaws.com", "us-west-1"},
        {"s3-eu-west-1.amazonaws.com", "eu-west-1"},
        {"s3-eu-central-1.amazonaws.com", "eu-central-1"},
        {"s3-ap-southeast-1.amazonaws.com", "ap-southeast-1"},
        {"s3-ap-southeast-2.amazonaws.com", "ap-southeast-2"},
        {"s3-ap-northeast-1.amazonaws.com", "ap-northeast-1"},
        {"s3-sa-east-1.amazonaws.com", "sa-east-1"},
        {"s3.cn-north-1.amazonaws.com.cn", "cn-north-1"},
        {"s3-ca-central-1.amazonaws.com", "ca-central-1"},
        {"s3-ap-south-1.amazonaws.com", "ap-south-1"},
        {"s3-eu-west-2.amazonaws.com", "eu-west-2"},
        {"s3-us-east-2.amazonaws.com", "us-east-2"},
        // Other Amazon hosts name their region; Amazon refuses a scope for any other.
        {"s3.eu-west-3.amazonaws.com", "eu-west-3"},
        {"s3.dualstack.ap-northeast-2.amazonaws.com", "ap-northeast-2"},
        {"s3-external-1.amazonaws.com", "us-east-1"},
        // S3-compatible servers sign for the default region.
        {"127.0.0.1:4568", "us-east-1"},
        {"minio.example.com", "us-east-1"},
        {"", "us-east-1"},
    };
    for (const auto &[host, region] : cases)
        EXPECT_EQ(QVS3RequestSerializer::getRegionStringFromRegion(host), region) << host.toStdString();
}

TEST(EndpointURL, AddressingStyles)
{
    struct Case
    {
        QString bucket;
        QString region;
        bool ssl;
        bool v2;
        bool noSubdomain;
        QString url;
    };
    const Case cases[] = {
        {"", "s3.amazonaws.com", true, false, false, "https://s3.amazonaws.com"},
        {"mybucket", "s3.amazonaws.com", true, false, false, "https://mybucket.s3.amazonaws.com"},
        {"mybucket", "127.0.0.1:4568", false, false, true, "http://127.0.0.1:4568/mybucket"},
        {"mybucket", "minio.example.com", true, true, false, "https://minio.example.com/mybucket"},
    };
    for (const Case &c : cases) {
        QVS3RequestSerializer serializer;
        serializer.setBucket(c.bucket);
        serializer.setRegion(c.region);
        serializer.setUseSSL(c.ssl);
        serializer.setUseV2Signature(c.v2);
        serializer.setUseNoSubdomain(c.noSubdomain);
        EXPECT_EQ(serializer.endpointURL().toString(), c.url);
    }
}

TEST(EndpointURL, DefaultsToHttpsOnTheGlobalHost)
{
    QVS3RequestSerializer serializer;
    EXPECT_EQ(serializer.region(), "s3.amazonaws.com");
    EXPECT_EQ(serializer.endpointURL().toString(), "https://s3.amazonaws.com");
}

// The whole signing step at a fixed moment: 00:30 on New Year's Day in UTC+14, the previous day in UTC.
class RequestSigning : public testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setNowForTesting([] {
            return QDateTime(QDate(2024, 1, 1), QTime(0, 30), QTimeZone(QByteArrayLiteral("Pacific/Kiritimati")));
        });
        ASSERT_TRUE(m_folder.isValid());
        m_serializer.setAccessKeyID("KEY", "S3CRET");
        m_serializer.setBucket("mybucket");
    }

    void TearDown() override { Clock::setNowForTesting({}); }

    QString writeFile(const QByteArray &content)
    {
        const QString path = m_folder.filePath("body");
        EXPECT_TRUE(TestFiles::write(path, content));
        return path;
    }

    QTemporaryDir m_folder;
    QVS3RequestSerializer m_serializer;
};

TEST_F(RequestSigning, V4PutOfAFileSignsEveryFieldAndTheStreamedPayloadHash)
{
    m_serializer.setUseReducedRedundancy(true);
    m_serializer.setValue("text/plain", "Content-Type");
    m_serializer.setValue("public-read", "x-amz-acl");
    m_serializer.setValue("max-age=31536000", "Cache-Control");
    HttpRequest request = m_serializer.requestWithMethod("PUT", "https://mybucket.s3.amazonaws.com/shots/a%20b.png");
    request.bodyFile = writeFile("Welcome to Amazon S3.");
    const HttpRequest signedRequest = m_serializer.requestBySettingAuthorizationHeadersForRequest(request);

    EXPECT_EQ(signedRequest.headers.value("Host"), "mybucket.s3.amazonaws.com");
    EXPECT_EQ(signedRequest.headers.value("x-amz-date"), "20231231T103000Z");
    EXPECT_EQ(signedRequest.headers.value("x-amz-content-sha256"), welcomeSha256);
    EXPECT_EQ(signedRequest.headers.value("x-amz-storage-class"), "REDUCED_REDUNDANCY");
    EXPECT_FALSE(signedRequest.headers.contains("Content-Length"));
    EXPECT_EQ(signedRequest.headers.value("Authorization"),
              "AWS4-HMAC-SHA256 Credential=KEY/20231231/us-east-1/s3/aws4_request, "
              "SignedHeaders=cache-control;content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date;"
              "x-amz-storage-class, Signature=14bb97d3b99d86a5d4ba50f0dfeb0e259d4d79b86bae1ed0103a263c3894a855");
}

TEST_F(RequestSigning, V4TaggingRequestPathStyleInARegion)
{
    m_serializer.setUseReducedRedundancy(true);
    m_serializer.setUseNoSubdomain(true);
    m_serializer.setRegion("s3-eu-west-1.amazonaws.com");
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl("https://s3-eu-west-1.amazonaws.com/mybucket/shot.png?tagging=1&foo=bar");
    request.body = "<Tagging/>";
    const HttpRequest signedRequest = m_serializer.requestBySettingAuthorizationHeadersForRequest(request);

    EXPECT_FALSE(signedRequest.headers.contains("x-amz-storage-class"));
    EXPECT_EQ(signedRequest.headers.value("Host"), "s3-eu-west-1.amazonaws.com");
    EXPECT_EQ(signedRequest.headers.value("Content-Type"), "binary/octet-stream");
    EXPECT_EQ(signedRequest.headers.value("Authorization"),
              "AWS4-HMAC-SHA256 Credential=KEY/20231231/eu-west-1/s3/aws4_request, "
              "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date, "
              "Signature=453123baaeefc272d86cbb7d0c2e60ea296416632d784b65b8e89be902dd1c8c");
}

TEST_F(RequestSigning, V4ContentLengthIsSignedOnlyWhenNonZero)
{
    const std::pair<QString, QString> cases[] = {{"5", "5"}, {"99", "5"}, {"0", {}}, {{}, {}}};
    for (const auto &[given, signedValue] : cases) {
        HttpRequest request;
        request.url = QUrl("https://mybucket.s3.amazonaws.com/k");
        request.body = "hello";
        if (!given.isNull())
            request.headers.set("Content-Length", given);
        const HttpRequest signedRequest = m_serializer.requestBySettingAuthorizationHeadersForRequest(request);
        EXPECT_EQ(signedRequest.headers.value("Content-Length"), signedValue);
        EXPECT_EQ(signedRequest.headers.value("Authorization").contains("content-length"), !signedValue.isNull());
    }
}

TEST_F(RequestSigning, V2IsPathStyleWithTheBareHostAndAGmtDate)
{
    m_serializer.setUseV2Signature(true);
    m_serializer.setRegion("127.0.0.1:4568");
    m_serializer.setUseSSL(false);
    m_serializer.setValue("text/plain", "Content-Type");
    m_serializer.setValue("public-read", "x-amz-acl");
    HttpRequest request = m_serializer.requestWithMethod("PUT", m_serializer.endpointURL().toString() + "/shot.png");
    request.body = "data";
    const HttpRequest signedRequest = m_serializer.requestBySettingAuthorizationHeadersForRequest(request);

    EXPECT_EQ(signedRequest.url.toString(), "http://127.0.0.1:4568/mybucket/shot.png");
    EXPECT_EQ(signedRequest.headers.value("Host"), "127.0.0.1:4568");
    EXPECT_EQ(signedRequest.headers.value("Date"), "Sun, 31 Dec 2023 10:30:00 GMT");
    EXPECT_EQ(signedRequest.headers.value("Authorization"), "AWS KEY:iCuTph6SFA7yYomxLhxMYyipICM=");
}

TEST_F(RequestSigning, MissingKeysLeaveTheRequestUnsignedAndSaySo)
{
    for (const auto &[key, secret] : {std::pair<QString, QString>{"", "S3CRET"}, {"KEY", ""}}) {
        m_serializer.setAccessKeyID(key, secret);
        Error error;
        const HttpRequest request = m_serializer.requestWithMethod("DELETE", "https://mybucket.s3.amazonaws.com/k",
                                                                   &error);
        EXPECT_FALSE(request.headers.contains("Authorization"));
        EXPECT_EQ(error.domain, QVS3RequestSerializer::errorDomain);
        EXPECT_EQ(error.code, -1013);
        EXPECT_EQ(error.description, "Access Key and Secret Required");
    }
}

}
