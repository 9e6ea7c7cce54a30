// What each service's delete removes of a history record's upload, and in which order.
#include "connectors/azure/QVAzureTransport.h"
#include "connectors/b2/QVB2Transport.h"
#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "connectors/googledrive/QVGoogleDriveTransport.h"
#include "connectors/rackspace/QVRackspaceTransport.h"
#include "connectors/s3/QVS3Transport.h"
#include "connectors/ssh/QVSSHTransport.h"
#include "core/CoreStrings.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/upload/DeletePartPrinter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Part = QVTransport::DeletePart;

// A file uploaded as "shot.png"; each case adds what its service recorded.
QVariantMap record(const QVariantMap &additions)
{
    // Every record starts with uploadedTo "shot.png"; insert overwrites any key the additions
    // repeat, as the ssh row does with its own uploadedTo path.
    QVariantMap record{{CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
    record.insert(additions);
    return record;
}

}

// One table where each row gives a transport, the record entries it reads and the exact parts its
// deleteParts must return, in order.
TEST(DeletePartsTest, ThePageGoesFirstThenTheFileUnderIt)
{
    struct Case
    {
        const char *what;
        std::shared_ptr<QVTransport> transport;
        // Defaults to nothing, which leaves a record holding only the uploaded name.
        QVariantMap additions = {};
        QList<Part> parts;
    };
    // The expected page parts are the folder, then the file under it, built from the folder and
    // the uploaded name: "shots/shot" then "shots/shot/shot.png".
    const QString page = QStringLiteral("shots/shot");
    const QVariantMap withPage{{CoreStrings::landingPageFolder, page}};
    const QList<Part> pageThenFile{{page}, {page + QStringLiteral("/shot.png")}};
    // B2 deletes by file version, so each of its parts pairs a file id with a file name rather
    // than giving a single path.
    const QVariantMap b2File{{QVB2Transport::fileIdKey, QStringLiteral("f1")},
                             {QVB2Transport::fileNameKey, QStringLiteral("up/shot.png")}};
    // The page's id and name join the file's, and the b2 row expecting them lists the page's
    // version before the file's.
    QVariantMap b2WithPage = b2File;
    b2WithPage.insert({{QVB2Transport::landingPageIdKey, QStringLiteral("p1")},
                       {QVB2Transport::landingPageNameKey, QStringLiteral("up/index.html")}});
    // The s3 row with an empty folder expects the same single part as the row with no folder at
    // all.
    const Case cases[] = {
        {.what = "ssh: the file, or a landing page's folder with all in it",
         .transport = std::make_shared<QVSSHTransport>(),
         .additions = {{CoreStrings::uploadedTo, QStringLiteral("/srv/up/shot")}},
         .parts = {{QStringLiteral("/srv/up/shot")}}},
        {.what = "s3", .transport = std::make_shared<QVS3Transport>(), .parts = {{QStringLiteral("shot.png")}}},
        {.what = "s3 with a landing page", .transport = std::make_shared<QVS3Transport>(), .additions = withPage,
         .parts = pageThenFile},
        {.what = "s3 with an empty landing-page folder",
         .transport = std::make_shared<QVS3Transport>(),
         .additions = {{CoreStrings::landingPageFolder, QString()}},
         .parts = {{QStringLiteral("shot.png")}}},
        {.what = "product cloud with a landing page", .transport = std::make_shared<QVFWCloudTransport>(),
         .additions = withPage, .parts = pageThenFile},
        {.what = "azure with a landing page", .transport = std::make_shared<QVAzureTransport>(),
         .additions = withPage, .parts = pageThenFile},
        {.what = "rackspace", .transport = std::make_shared<QVRackspaceTransport>(),
         .parts = {{QStringLiteral("shot.png")}}},
        {.what = "rackspace with a landing page", .transport = std::make_shared<QVRackspaceTransport>(),
         .additions = withPage, .parts = pageThenFile},
        {.what = "b2: the file version by its id and name", .transport = std::make_shared<QVB2Transport>(),
         .additions = b2File, .parts = {{QStringLiteral("f1"), QStringLiteral("up/shot.png")}}},
        {.what = "b2 with a landing page: the page's version first",
         .transport = std::make_shared<QVB2Transport>(),
         .additions = b2WithPage,
         .parts = {{QStringLiteral("p1"), QStringLiteral("up/index.html")},
                   {QStringLiteral("f1"), QStringLiteral("up/shot.png")}}},
        {.what = "drive: the file by its identifier", .transport = std::make_shared<QVGoogleDriveTransport>(),
         .additions = {{QVGoogleDriveTransport::fileIdKey, QStringLiteral("d1")}}, .parts = {{QStringLiteral("d1")}}},
    };
    for (const Case &c : cases) {
        // Labels any failure with its row, since every row runs inside this one test.
        SCOPED_TRACE(c.what);
        // Compares whole lists, so a missing, extra or reordered part fails; the DeletePart
        // printer shows both sides.
        EXPECT_EQ(c.transport->deleteParts(record(c.additions)), c.parts);
    }
}
