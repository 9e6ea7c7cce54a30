/*
 * Checks how an S3 connection record is interpreted without a server: the bucket and folder prefix
 * taken from the bucket field, the public link base for each host, alias and path-style setting,
 * the client settings built from the record, and which error message a failure description yields.
 * Records come from record(), and each test runs a table of cases under SCOPED_TRACE so a failing
 * row is named.
 */
#include "connectors/s3/QVS3Connection.h"
#include "connectors/s3/QVS3ErrorMessage.h"
#include "connectors/s3/S3Fields.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/CoreStrings.h"
#include "tests/support/upload/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a record of the given type with a fixed access key; the fields are merged in with insert,
// so a field using a key already present replaces it.
QVariantMap record(const QString &type, const QVariantMap &fields)
{
    QVariantMap connection{{CoreStrings::uploadMethod, type}, {S3Fields::accessKey, QStringLiteral("AKID")}};
    connection.insert(fields);
    return connection;
}

}

TEST(S3Connection, ReadsBucketFolderAndLinks)
{
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString bucket;
        QString folderPrefix;
        QString linkBase;
    };
    const QString s3 = S3Fields::amazonType;
    const QString custom = S3Fields::compatibleType;
    // Traced from the rows: "my bucket/shots" loses its space to give bucket "mybucket" and folder
    // "shots/", a trailing slash gives no folder, and "b/one/two" keeps only "b" and "one/".
    // Without an alias, s3_ssl picks https or http; with s3_pathStyle, or the compatible type with
    // s3_v2, the bucket moves from the host into the path.
    const Case cases[] = {
        {"default host", record(s3, {{"s3_bucket", "photos"}, {"s3_ssl", true}}), "photos", "",
         "https://photos.s3.amazonaws.com"},
        {"spaces go, the folder follows the first slash",
         record(s3, {{"s3_bucket", "my bucket/shots"}, {"s3_region", "s3-eu-west-1.amazonaws.com"}}), "mybucket",
         "shots/", "http://mybucket.s3-eu-west-1.amazonaws.com"},
        {"a trailing slash is no folder", record(s3, {{"s3_bucket", "mybucket/"}}), "mybucket", "",
         "http://mybucket.s3.amazonaws.com"},
        {"only the first two parts count", record(s3, {{"s3_bucket", "b/one/two"}, {"s3_pathStyle", true}}), "b",
         "one/", "http://s3.amazonaws.com/b"},
        {"version 2 without path style is still path style",
         record(custom, {{"s3_bucket", "b"}, {"customs3_server", "minio.local:9000"}, {"s3_v2", true}}), "b", "",
         "http://minio.local:9000/b"},
        {"alias without scheme follows s3_ssl",
         record(s3, {{"s3_bucket", "b"}, {"s3_alias", "cdn.example.net"}, {"s3_ssl", false}}), "b", "",
         "http://cdn.example.net"},
        {"alias with scheme is kept whatever s3_ssl says",
         record(s3, {{"s3_bucket", "b"}, {"s3_alias", "https://cdn.example.net"}, {"s3_ssl", false}}), "b", "",
         "https://cdn.example.net"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVS3Connection connection(c.connection);
        EXPECT_EQ(connection.bucket(), c.bucket);
        EXPECT_EQ(connection.folderPrefix(), c.folderPrefix);
        // linkBase needs a client built from the same record, so each case makes one with a
        // placeholder secret.
        EXPECT_EQ(connection.linkBase(*connection.makeClient(QStringLiteral("secret"), true)), c.linkBase);
    }
}

TEST(S3Connection, SetsUpTheClientFromTheRecord)
{
    // The Amazon record carries values that must not take effect: an empty region still gives the
    // default host, customs3_server is ignored and s3_v2 is switched off.
    const QVariantMap amazon = record(S3Fields::amazonType, {{"s3_bucket", "b"},
                                                             {"s3_region", ""},
                                                             {"customs3_server", "ignored"},
                                                             {"s3_v2", true},
                                                             {"s3_reducedRedundancy", true}});
    const QVariantMap custom = record(S3Fields::compatibleType,
                                      {{"s3_bucket", "b"}, {"customs3_server", "minio.local:9000"}, {"s3_v2", true}});
    struct Case
    {
        const char *what;
        QVariantMap connection;
        bool withStorageClass;
        QString serverName;
        QString region;
        bool v2;
        bool reducedRedundancy;
    };
    // The second row reuses the Amazon record with withStorageClass false, and reduced redundancy
    // then stays off although the record asks for it; serverName is "Amazon S3" for Amazon and the
    // custom host otherwise.
    const Case cases[] = {
        {"amazon: default host, never version 2", amazon, true, "Amazon S3", "s3.amazonaws.com", false, true},
        {"the delete asks for no storage class", amazon, false, "Amazon S3", "s3.amazonaws.com", false, false},
        {"custom server", custom, true, "minio.local:9000", "minio.local:9000", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVS3Connection connection(c.connection);
        const std::shared_ptr<QVS3Manager> client =
            connection.makeClient(QStringLiteral("secret"), c.withStorageClass);
        QVS3RequestSerializer &serializer = client->requestSerializer();
        EXPECT_EQ(connection.serverName(), c.serverName);
        EXPECT_EQ(serializer.region(), c.region);
        EXPECT_EQ(serializer.useV2Signature(), c.v2);
        EXPECT_EQ(serializer.useReducedRedundancy(), c.reducedRedundancy);
        EXPECT_EQ(serializer.accessKey(), QStringLiteral("AKID"));
        EXPECT_EQ(serializer.secret(), QStringLiteral("secret"));
    }
}

// When one description holds several codes, the one matched last wins: "403 then 404" gives the
// bucket message and "301 and 403" the credentials one.
TEST(S3ErrorMessage, TheLastCodeFoundDecides)
{
    using Request = QVS3ErrorMessage::Request;
    const QString region = QStringLiteral(
        "You selected a region that is unavailable for your current location. S3 intelligently tries to redirect "
        "your request to optimize latency. ");
    const QString authenticate = QStringLiteral(
        "Ferrywing was unable to authenticate with S3. Most probably, your Access or Secret key is invalid. Please "
        "double-check your credentials.");
    const QString bucket = QStringLiteral(
        "Ferrywing was unable to find the given S3 bucket. Most probably, your bucket name is incorrect or "
        "misspelled. Please make sure you created a bucket with that exact name first.");
    struct Case
    {
        QString description;
        Request request;
        QString message;
    };
    // The three 301 rows differ only in the closing sentence's wording per request kind, so each
    // kind is pinned; a 404 on a plain file drops the "Most probably" sentence, and text with no
    // known code gets the connect message quoting the description.
    const Case cases[] = {
        {"Moved Permanently (301)", Request::PageOrTest,
         region + "Therefore please select a region that is nearest to your current location."},
        {"Moved Permanently (301)", Request::FileUnderPage,
         region + "Therefore  please select a region that is nearest to your current location."},
        {"Moved Permanently (301)", Request::File,
         region + "Therefor please select a region that is nearest to your current location."},
        {"Forbidden (403)", Request::File, authenticate},
        {"Forbidden (403)", Request::PageOrTest, authenticate},
        {"Not Found (404)", Request::PageOrTest, bucket},
        {"Not Found (404)", Request::File,
         "Ferrywing was unable to find the given S3 bucket. Please make sure you created a bucket with that exact name "
         "first."},
        {"403 then 404", Request::FileUnderPage, bucket},
        {"301 and 403", Request::PageOrTest, authenticate},
        {"Couldn't connect to server", Request::File,
         "Ferrywing was not able to connect to S3. Last error message received: Couldn't connect to server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(QVS3ErrorMessage::forFailure(c.description, QStringLiteral("S3"), c.request), c.message);
    }
}
