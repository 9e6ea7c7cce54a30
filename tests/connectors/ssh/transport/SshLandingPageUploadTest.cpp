/*
 * Drives real uploads over SSH with landing pages switched on and checks what reaches the remote
 * folder, the link that is copied and the record posted at upload end. The parameterized test runs
 * each entry of landingCases. It sets the filename mode, uploads a 3000-byte file, splits the
 * generated index.html on '|' and compares its nine fields with the case. The other tests cover
 * skipping the page, an unreadable built-in design and the output of the built-in design. The
 * fixture's SetUp and TearDown bracket a LandingPagesOn object, so its settings hold for every
 * test.
 */
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "tests/support/upload/LandingPagesOn.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/landing/LandingPageTemplates.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"
#include "upload/UploadStrings.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Holds the same text as the fixture's baseUrl, which the connection uses as its link prefix, so
// expected links are built from it.
const QString base = QStringLiteral("https://files.example.net/up/");

// One landing-page upload: the item's local name, the filename mode written to the settings before
// the upload, and what the folder, stored file name, type field and preview field of the page must
// be.
struct LandingCase
{
    const char *name;
    QString item;
    // Written as is into UploadSettings::randomizeFilenames; the cases use 0 (folder named after
    // the cleaned file name), 2 (ten letters or digits) and 3 (the cleaned name followed by
    // "-1772600767").
    qint64 randomizeFilenames;
    QString folder;  // a regular expression for the page's folder
    QString fileName;
    QString fileType;
    QString preview;
};

// Builds the preview markup the page is expected to hold for an image, with the image pointing at
// the stored file name.
QString imagePreview(const QString &source)
{
    return QStringLiteral("<div class=\"imagePreview\"><img src=\"%1\" alt=\"Preview\" class=\"img-thumbnail\" />"
                          "</div>")
        .arg(source);
}

// The cleaned names show the rule: "Holiday photo.png" becomes "Holiday-photo.png", and in "<b
// onclick=\"x\">bold.txt" each run of unfit characters (for example '="' or '">') collapses to a
// single '-', giving "-b-onclick-x-bold.txt". The folder is the cleaned name without its
// extension. A type with no preview leaves the field empty.
const LandingCase landingCases[] = {
    {"Image", "Holiday photo.png", 0, "Holiday-photo", "Holiday-photo.png", "public.png",
     imagePreview("Holiday-photo.png")},
    {"Text", "notes.txt", 0, "notes", "notes.txt", "public.plain-text",
     "<div class=\"imagePreview\"><iframe src=\"notes.txt\" alt=\"Preview\" class=\"img-thumbnail\" /></iframe></div>"},
    {"Movie", "clip.mp4", 0, "clip", "clip.mp4", "public.mpeg-4",
     "<div class=\"imagePreview\"><video controls><source src=\"clip.mp4\" type=\"video/mp4\"></video></div>"},
    {"Other", "data.bin", 0, "data", "data.bin", "public.data", ""},
    {"RandomName", "Holiday photo.png", 2, "[A-Za-z0-9]{10}", "Holiday-photo.png", "public.png",
     imagePreview("Holiday-photo.png")},
    {"TimeStampedName", "Holiday photo.png", 3, "Holiday-photo-1772600767", "Holiday-photo.png", "public.png",
     imagePreview("Holiday-photo.png")},
    {"HtmlInName", "<b onclick=\"x\">bold.txt", 0, "-b-onclick-x-bold", "-b-onclick-x-bold.txt", "public.plain-text",
     "<div class=\"imagePreview\"><iframe src=\"-b-onclick-x-bold.txt\" alt=\"Preview\" "
     "class=\"img-thumbnail\" /></iframe></div>"},
};

// Uploads through the engine with landing pages on and the custom design chosen.
class SshLandingPageUploadTest : public SshTransportFixture
{
protected:
    // The fixture is set up first, then the landing-page settings are applied over it; TearDown
    // undoes the two in reverse order.
    void SetUp() override
    {
        SshTransportFixture::SetUp();
        // Kept in an optional so it can be built after the fixture's SetUp and destroyed before
        // its TearDown, not at member construction.
        m_landingPages.emplace();
    }
    void TearDown() override
    {
        m_landingPages.reset();
        SshTransportFixture::TearDown();
    }

private:
    std::optional<LandingPagesOn> m_landingPages;

protected:

    // The single entry the upload made in the remote folder.
    QString onlyRemoteEntry() const
    {
        // Lists the fixture's remote folder without "." and "..". With landing pages on, that
        // entry is the page folder; when the page is skipped, it is the file itself.
        const QStringList entries = QDir(m_remoteFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(entries.size(), 1) << entries.join(QLatin1Char(' ')).toStdString();
        // Returns an empty string if nothing was uploaded, after the expectation above has already
        // failed with the listing.
        return entries.value(0);
    }
};

class SshLandingPageCaseTest : public SshLandingPageUploadTest, public testing::WithParamInterface<LandingCase>
{ };

TEST_P(SshLandingPageCaseTest, PutsTheFilledPageAndTheFileIntoOneFolder)
{
    SKIP_WITHOUT_SSH_PEER();
    const LandingCase &c = GetParam();
    // Must be set before the upload, because the engine names the folder when it sends the file.
    SecureDefaults::shared().setValue(UploadSettings::randomizeFilenames, c.randomizeFilenames);
    // 3000 bytes is what the page must report as "3 KB" in its first field.
    const QString item = writeFile(c.item, QByteArray(3000, 'x'));
    waitUntilDone(upload(item, QString::fromLatin1(sshKey)));

    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString();
    const QString folder = onlyRemoteEntry();
    // The folder pattern is anchored, so "[A-Za-z0-9]{10}" has to match the whole folder name, not
    // a part of it.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.folder)).match(folder).hasMatch())
        << folder.toStdString();
    const QString remote = m_remoteFolder + QLatin1Char('/') + folder;
    EXPECT_EQ(contentsOf(remote + QLatin1Char('/') + c.fileName), QByteArray(3000, 'x'));

    const QString link = base + folder + QLatin1Char('/');
    const QStringList page = QString::fromUtf8(contentsOf(remote + QStringLiteral("/index.html"))).split('|');
    // ASSERT rather than EXPECT, so a page with fewer fields stops the test before the indexed
    // checks below read past the end.
    ASSERT_EQ(page.size(), 9) << page.join('|').toStdString();
    EXPECT_EQ(page[0], QStringLiteral("3 KB"));
    EXPECT_EQ(page[1], c.fileName);
    EXPECT_EQ(page[2], c.fileName);
    EXPECT_EQ(page[3], c.fileType);
    EXPECT_TRUE(page[4].contains(QLatin1String("2026"))) << page[4].toStdString();
    EXPECT_EQ(page[5], QStringLiteral("1772600767.250000"));
    EXPECT_EQ(page[6], c.preview);
    // The direct link to the file inside the folder; the link copied and recorded is the folder
    // link in page[8].
    EXPECT_EQ(page[7], base + QLatin1Char('/') + folder + QLatin1Char('/') + c.fileName);
    EXPECT_EQ(page[8], link);

    // Exactly one upload-end notification is required; its userInfo holds the url that the
    // pasteboard must also hold.
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QVariantMap record = posted(CoreStrings::uploadEnd).first().userInfo;
    EXPECT_EQ(record.value(UploadStrings::url).toString(), link);
    EXPECT_EQ(Pasteboard::string(), link);
}

// Names each instance after the case, for example
// Cases/SshLandingPageCaseTest.PutsTheFilledPageAndTheFileIntoOneFolder/Image; the names must stay
// valid test-name characters.
INSTANTIATE_TEST_SUITE_P(Cases, SshLandingPageCaseTest, testing::ValuesIn(landingCases),
                         [](const testing::TestParamInfo<LandingCase> &info) { return std::string(info.param.name); });

// Alt held during the drop, or the chooser's switch off: the file goes up alone under its own link.
TEST_F(SshLandingPageUploadTest, SkippedPageSendsTheFileAlone)
{
    SKIP_WITHOUT_SSH_PEER();
    // Two ways of skipping the page: the omitLandingPage setting, or the skip flag passed straight
    // to UploadEngine::upload.
    struct Skip
    {
        const char *how;
        bool omitLandingPage;
        bool skipLandingPage;
    };
    for (const Skip &skip : {Skip{"Alt", true, false}, Skip{"chooser", false, true}}) {
        SCOPED_TRACE(skip.how);
        // Each pass gets fresh fixture state, including a new remote folder, so the single-entry
        // check only sees that pass's upload.
        SetUp();
        SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, skip.omitLandingPage);
        const QString item = writeFile(QStringLiteral("notes.txt"));
        // The engine is created here rather than through the fixture's upload helper, so the skip
        // flag can be passed to it.
        std::shared_ptr<UploadEngine> engine = UploadEngine::create();
        engine->upload(item, QString::fromLatin1(sshKey), skip.skipLandingPage, false);
        waitUntilDone(engine);

        EXPECT_TRUE(alerts().isEmpty());
        // Without a page there is no folder: the file sits directly in the remote folder, and the
        // link is base plus its name.
        EXPECT_EQ(onlyRemoteEntry(), QStringLiteral("notes.txt"));
        EXPECT_EQ(Pasteboard::string(), base + QStringLiteral("notes.txt"));
        TearDown();
    }
}

// The program's own design cannot be read: the user is told and nothing is sent.
TEST_F(SshLandingPageUploadTest, UnreadableDefaultDesignUploadsNothing)
{
    SKIP_WITHOUT_SSH_PEER();
    // False selects the program's own design, whose path is then replaced with one that does not
    // exist.
    SecureDefaults::shared().setValue(UploadSettings::landingPageDefaultDesign, false);
    const QString designPath = LandingPageTemplates::defaultPath();
    LandingPageTemplates::setDefaultPath(m_items.filePath(QStringLiteral("no-such-template.html")));
    waitUntilDone(upload(writeFile(QStringLiteral("notes.txt")), QString::fromLatin1(sshKey)));
    // The real path is restored before the assertions, so a failed ASSERT below cannot leave later
    // tests with the missing design.
    LandingPageTemplates::setDefaultPath(designPath);

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, QStringLiteral("The default landing page does not exist anymore."));
    // Nothing may reach the server and no upload-end record may be posted when the design cannot
    // be read.
    EXPECT_TRUE(QDir(m_remoteFolder).isEmpty());
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
}

// The program's own design is the one used when the custom design is not chosen.
TEST_F(SshLandingPageUploadTest, DefaultDesignIsTheProgramsOwn)
{
    SKIP_WITHOUT_SSH_PEER();
    SecureDefaults::shared().setValue(UploadSettings::landingPageDefaultDesign, false);
    waitUntilDone(upload(writeFile(QStringLiteral("notes.txt")), QString::fromLatin1(sshKey)));

    // With landing pages on, notes.txt ends up as the folder "notes" holding index.html, and the
    // page title carries the full file name.
    const QString page = QString::fromUtf8(contentsOf(m_remoteFolder + QStringLiteral("/notes/index.html")));
    EXPECT_TRUE(page.contains(QLatin1String("<title>notes.txt</title>"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("__"))) << page.toStdString();
}

}
