/*
 * Uploads files through the full engine while a LandingPagesOn object is alive, which the fixture
 * holds from just after the base SetUp until just before the base TearDown. One parameterized case
 * per file kind checks the page served at the link: its body must split on '|' into nine fields,
 * and the file must be stored under the page. The last test turns on omitLandingPage and expects
 * the file to go up alone with no page object.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "tests/support/upload/LandingPagesOn.h"

#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadStrings.h"

#include <optional>

namespace {


struct LandingCase
{
    const char *name;
    const char *item;
    const char *fileType;
    // An empty preview means the case expects an empty preview field.
    QString preview;  // %1: the file's path on the link's host
};

// Image, text and movie each get their own preview markup; "Other" expects none.
const LandingCase landingCases[] = {
    {"Image", "photo.png", "public.png",
     "<div class=\"imagePreview\"><img src=\"%1\" alt=\"Preview\" class=\"img-thumbnail\" /></div>"},
    {"Text", "notes.txt", "public.plain-text",
     "<div class=\"imagePreview\"><iframe src=\"%1\" alt=\"Preview\" class=\"img-thumbnail\" /></iframe></div>"},
    {"Movie", "clip.mp4", "public.mpeg-4",
     "<div class=\"imagePreview\"><video controls><source src=\"%1\" type=\"video/mp4\"></video></div>"},
    {"Other", "data.bin", "public.data", ""},
};

// Uploads through the engine with landing pages on and the custom design chosen.
class S3LandingPageUploadTest : public S3TransportFixture
{
protected:
    void SetUp() override
    {
        S3TransportFixture::SetUp();
        // Landing pages go on only after the base setup and are turned off before the base
        // teardown.
        m_landingPages.emplace();
    }
    void TearDown() override
    {
        m_landingPages.reset();
        S3TransportFixture::TearDown();
    }

private:
    // Held in an optional so it is built in SetUp and destroyed in TearDown rather than with the
    // fixture object.
    std::optional<LandingPagesOn> m_landingPages;

protected:
};

class S3LandingPageCaseTest : public S3LandingPageUploadTest, public testing::WithParamInterface<LandingCase>
{ };

TEST_P(S3LandingPageCaseTest, PutsTheFilledPageAndTheFileUnderIt)
{
    SKIP_WITHOUT_S3RVER();
    const LandingCase &c = GetParam();
    // 3000 bytes, expected to show as "3 KB" in field 0.
    const QString item = writeFile(QString::fromLatin1(c.item), QByteArray(3000, 'x'));
    waitUntilDone(upload(item, QString::fromLatin1(s3Key)));

    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).informativeText.toStdString();
    // The page's folder is the base name, for example "notes" for "notes.txt".
    const QString folder = QFileInfo(item).completeBaseName();
    const QString link = QStringLiteral("http://%1.s3.amazonaws.com/%2").arg(bucket(), folder);
    const QString fileName = QString::fromLatin1(c.item);
    const QString path = QStringLiteral("/%1/%2").arg(folder, fileName);
    const HttpResponse page = fetchLink(link);
    ASSERT_EQ(page.statusCode, 200);
    const QStringList fields = QString::fromUtf8(page.body).split(QLatin1Char('|'));
    // Nine fields are expected; the body is printed on failure so the shape can be seen.
    ASSERT_EQ(fields.size(), 9) << page.body.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("3 KB"));
    EXPECT_EQ(fields[1], fileName);
    EXPECT_EQ(fields[2], path);
    EXPECT_EQ(fields[3], QString::fromLatin1(c.fileType));
    EXPECT_TRUE(fields[4].contains(QLatin1String("2026"))) << fields[4].toStdString();
    EXPECT_EQ(fields[5], QStringLiteral("1772600767.250000"));
    // For "Other" the field must be empty; otherwise %1 takes the path, such as
    // "/photo/photo.png".
    EXPECT_EQ(fields[6], c.preview.isEmpty() ? QString() : c.preview.arg(path));
    EXPECT_EQ(fields[7], link + QLatin1Char('/') + fileName);
    EXPECT_EQ(fields[8], link);
    // The file under the page must hold the same 3000 bytes.
    EXPECT_EQ(fetchLink(link + QLatin1Char('/') + fileName).body, QByteArray(3000, 'x'));

    EXPECT_EQ(uploadRecord().value(UploadStrings::url).toString(), link);
    EXPECT_EQ(Pasteboard::string(), link);
}

// Names each instance after the case, for example ".../Image".
INSTANTIATE_TEST_SUITE_P(Cases, S3LandingPageCaseTest, testing::ValuesIn(landingCases),
                         [](const testing::TestParamInfo<LandingCase> &info) { return std::string(info.param.name); });

// Alt held during the drop: the file goes up alone under its own link.
TEST_F(S3LandingPageUploadTest, AltSendsTheFileAlone)
{
    SKIP_WITHOUT_S3RVER();
    // With omitLandingPage set, the link is the file's own key and no "notes" page object may
    // exist.
    SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, true);
    waitUntilDone(upload(writeFile(QStringLiteral("notes.txt")), QString::fromLatin1(s3Key)));

    const QString link = QStringLiteral("http://%1.s3.amazonaws.com/notes.txt").arg(bucket());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(uploadRecord().value(UploadStrings::url).toString(), link);
    EXPECT_EQ(Pasteboard::string(), link);
    EXPECT_EQ(fetchObject(QStringLiteral("notes")).statusCode, 404);
}

}
