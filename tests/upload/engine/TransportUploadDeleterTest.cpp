// A history record's delete: the parts its connection's transport names, each through the checks, one after the
// other, answered once for all.
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/s3/S3Fields.h"
#include "core/CoreStrings.h"
#include "tests/support/upload/DeletePartPrinter.h"
#include "tests/support/upload/EngineFixture.h"
#include "upload/contract/QVTransport.h"
#include "upload/engine/TransportUploadDeleter.h"

#include <optional>

namespace {

using Part = QVTransport::DeletePart;

// The shared fixture with nothing added.
class TransportUploadDeleterTest : public EngineFixture
{};

TEST_F(TransportUploadDeleterTest, DeletesThePartsInTurnAndAnswersOnce)
{
    struct Case
    {
        const char *what;
        // Defaults let each designated initializer below name only the fields that its case
        // changes.
        QVariantMap additions = {};
        // The transport's answers to the delete requests, in order. An empty list lets every
        // request succeed, as the first two cases show.
        QList<bool> serverAnswers = {};
        bool online = true;
        QList<Part> asked;
        std::optional<bool> deleted;
        QStringList alertTexts = {};
    };
    const QString page = QStringLiteral("shots/shot");
    const QString file = page + QStringLiteral("/shot.png");
    // A landing-page folder makes the delete two parts: the page folder first, then the file
    // inside it.
    const QVariantMap withPage{{CoreStrings::landingPageFolder, page}};
    const Case cases[] = {
        {.what = "a file", .asked = {{QStringLiteral("shot.png")}}, .deleted = true},
        {.what = "a landing page: the page, then the file in it",
         .additions = withPage,
         .asked = {{page}, {file}},
         .deleted = true},
        {.what = "the page refused: the file is not asked for",
         .additions = withPage,
         .serverAnswers = {false},
         .asked = {{page}},
         .deleted = false},
        {.what = "the file refused after the page",
         .additions = withPage,
         .serverAnswers = {true, false},
         .asked = {{page}, {file}},
         .deleted = false},
        {.what = "offline: nothing is asked, and the alert names the service",
         .additions = withPage,
         .online = false,
         .asked = {},
         .deleted = false,
         .alertTexts = {FakeTransport::noNetwork}},
    };
    for (const Case &c : cases) {
        // Labels every failure in this iteration with the case's text.
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        transport().setDeleteAnswers(c.serverAnswers);
        setOnline(c.online);
        QVariantMap record{{CoreStrings::identifier, QStringLiteral("item-1")},
                           {CoreStrings::connection, QString::fromLatin1(fakeKey)},
                           {CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
        // Merges the case's extra fields into the base record.
        record.insert(c.additions);

        EXPECT_EQ(deleteFromServer(record), c.deleted);
        // The parts the transport was asked to delete, in the order they were asked.
        EXPECT_EQ(transport().deleted(), c.asked);
        QStringList alertTexts;
        for (const AlertRequest &alert : alerts())
            alertTexts << alert.informativeText;
        EXPECT_EQ(alertTexts, c.alertTexts);
    }
}

// No transport can say what the upload left: nothing is sent, and the entry stays.
TEST_F(TransportUploadDeleterTest, AConnectionWithoutTransportDeletesNothing)
{
    // A connection whose upload method names no transport.
    QVariantMap orphan = fakeConnection(QStringLiteral("orphan-key"));
    orphan.insert(CoreStrings::uploadMethod, QStringLiteral("unknown"));
    saveConnections({orphan});

    // The delete returns false with no request sent and no alert shown.
    EXPECT_EQ(deleteFromServer({{CoreStrings::connection, QStringLiteral("orphan-key")},
                                {CoreStrings::uploadedTo, QStringLiteral("shot.png")}}),
              false);
    EXPECT_TRUE(transport().deleted().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
}

// An upload from another machine goes through this machine's connection to the account its type names (Ferrywing
// Cloud's: the e-mail address), never through a connection to another account.
TEST_F(TransportUploadDeleterTest, FindsTheConnectionToTheSameAccount)
{
    QVariantMap other = fakeConnection(QStringLiteral("other-account"));
    other.insert(FWCloudFields::email, QStringLiteral("other@example.net"));
    QVariantMap mine = fakeConnection(QStringLiteral("my-account"));
    mine.insert(FWCloudFields::email, QStringLiteral("me@example.net"));
    saveConnections({other, mine});
    // Built on the host's connection store after both connections are saved, so it can search
    // them.
    const TransportUploadDeleter deleter(host().connectionStore());

    struct Case
    {
        const char *what;
        QVariantMap upload;
        QString connectionKey;
    };
    const QString me = QStringLiteral("me@example.net");
    // The other account is saved first. Picking my-account therefore shows that the e-mail match
    // decides, not the order. An empty key means no connection, as with an unknown address, a
    // missing address or a type without accounts.
    const Case cases[] = {
        {"the same account",
         {{CoreStrings::uploadType, FWCloudFields::type}, {FWCloudFields::uploadEmail, me}},
         QStringLiteral("my-account")},
        {"an account without a connection here",
         {{CoreStrings::uploadType, FWCloudFields::type}, {FWCloudFields::uploadEmail, "gone@example.net"}},
         {}},
        {"no account named", {{CoreStrings::uploadType, FWCloudFields::type}}, {}},
        {"a type without accounts",
         {{CoreStrings::uploadType, S3Fields::amazonType}, {FWCloudFields::uploadEmail, me}},
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deleter.sameAccountConnection(c.upload), c.connectionKey) << c.what;
}

}  // namespace
