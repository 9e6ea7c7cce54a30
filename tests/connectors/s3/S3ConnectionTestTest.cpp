/*
 * Runs the connection test end to end against the local S3-compatible server that
 * S3TransportFixture provides, skipping when it is absent. Each case resets the fixture, picks a
 * connection and secret, waits for the test to finish, then checks the posted progress reports,
 * the menu bar icon and the clipboard: on success the copied link must have the expected prefix
 * and serve the page as UTF-8 HTML, on failure the clipboard keeps its earlier text.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "core/CoreStrings.h"
#include "platform/desktop/Pasteboard.h"
#include "tests/support/upload/ConnectionTestReport.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/UploadStrings.h"

#include <QRegularExpression>

namespace {

using Report = ConnectionTestReport;

}

class S3ConnectionTestTest : public S3TransportFixture
{
protected:
    QList<Report> reports() const
    {
        return ConnectionTestReport::fromPosted(posted(UploadStrings::testProgressNotification));
    }
};

TEST_F(S3ConnectionTestTest, UploadsATestPageAndReports)
{
    SKIP_WITHOUT_S3RVER();
    const Report step{QStringLiteral("step"), QStringLiteral("Credentials found...")};
    const Report success{QStringLiteral("success"),
                         QStringLiteral("Ferrywing was successfully able to upload the test file. An URL has been "
                                        "copied to your clipboard. Please make sure you can access the file by "
                                        "opening the URL.")};
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString secret;
        QList<Report> reports;
        QString linkStart;  // with success: the link up to the random part
    };
    const QString server = QStringLiteral("http://") + loopback();
    // For a custom server the failure text names the loopback address, since that is the server
    // name the connection reports.
    const Case cases[] = {
        {"s3, virtual host", amazonConnection(), correctSecret(), {step, success},
         QStringLiteral("http://%1.s3.amazonaws.com/test-connection-").arg(bucket())},
        {"customs3, version 2, folder", customConnection({{"s3_v2", true}, {"s3_bucket", bucket() + "/tests"}}),
         correctSecret(), {step, success}, QStringLiteral("%1/%2/tests/test-connection-").arg(server, bucket())},
        {"wrong secret",
         amazonConnection(),
         "wrong",
         {step,
          {QStringLiteral("failure"),
           QStringLiteral("Ferrywing was unable to authenticate with Amazon S3. Most probably, your Access or Secret "
                          "key is invalid. Please double-check your credentials.")}},
         {}},
        {"no such bucket",
         customConnection({{"s3_bucket", "no-such-bucket"}}),
         correctSecret(),
         {step,
          {QStringLiteral("failure"),
           QStringLiteral("Ferrywing was unable to find the given %1 bucket. Most probably, your bucket name is "
                          "incorrect or misspelled. Please make sure you created a bucket with that exact name first.")
               .arg(loopback())}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp and TearDown are called by hand for each row so every case starts from fresh
        // fixture state within one test.
        SetUp();
        // A known clipboard value lets the failing cases prove that nothing was copied.
        Pasteboard::setString(QStringLiteral("before"));
        useConnection(c.connection, c.secret);
        waitUntilDone(TestAndDeleteFrame::testConnectionWith(QString::fromLatin1(s3Key)));

        EXPECT_EQ(reports(), c.reports);
        EXPECT_TRUE(alerts().isEmpty());
        const bool succeeded = c.reports.last().state == QLatin1String("success");
        const QList<PostedNotification> icons = posted(CoreStrings::setStatusMenubarIcon);
        ASSERT_FALSE(icons.isEmpty());
        EXPECT_EQ(icons.last().userInfo.value(UploadStrings::iconName),
                  succeeded ? UploadStrings::menuSuccess : UploadStrings::menuError);
        if (!succeeded) {
            EXPECT_EQ(Pasteboard::string(), QStringLiteral("before"));
        } else {
            const QString link = Pasteboard::string();
            // The link must be the prefix plus five letters or digits and ".html", for example
            // "test-connection-aB3x9.html"; escape keeps the prefix's dots and slashes literal.
            const QRegularExpression shape(QRegularExpression::escape(c.linkStart)
                                           + QStringLiteral("[A-Za-z0-9]{5}\\.html$"));
            EXPECT_TRUE(shape.match(link).hasMatch()) << link.toStdString();
            const HttpResponse page = fetchLink(link);
            EXPECT_EQ(page.statusCode, 200);
            EXPECT_EQ(page.headers.value("Content-Type"), QStringLiteral("text/html; charset=utf-8"));
        }
        TearDown();
    }
}

TEST_F(S3ConnectionTestTest, EachRunLeavesAPageOfItsOwn)
{
    SKIP_WITHOUT_S3RVER();
    QStringList links;
    // Two runs with the same connection must copy different links and both pages must still be
    // served, so a later run never overwrites an earlier page.
    for (int run = 0; run < 2; ++run) {
        waitUntilDone(TestAndDeleteFrame::testConnectionWith(QString::fromLatin1(s3Key)));
        links << Pasteboard::string();
    }
    EXPECT_NE(links[0], links[1]);
    for (const QString &link : links)
        EXPECT_EQ(fetchLink(link).statusCode, 200) << link.toStdString();
}
