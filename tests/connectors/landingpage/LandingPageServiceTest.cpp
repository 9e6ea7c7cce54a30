/*
 * Tests the custom landing page store: where its file lives, that the bundled blank template
 * carries every placeholder, that reading falls back to that template when the file is missing or
 * a folder stands at its path, and that saving replaces the whole file. Every test starts and ends
 * with nothing at the stored path, so cases never see each other's files.
 */
#include "connectors/landingpage/QVLandingPageService.h"
#include "platform/files/FileLocations.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the bundled blank template as UTF-8; if it cannot be opened the result is empty, which the
// parameterized test rejects before comparing.
QString blankTemplate()
{
    QFile file(QVLandingPageService::blankTemplatePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LandingPageServiceTest : public testing::Test
{
protected:
    // Both calls are needed: QFile::remove deletes only a file and removeRecursively only a
    // directory, and one case puts a directory at the path.
    void SetUp() override
    {
        QFile::remove(QVLandingPageService::path());
        QDir(QVLandingPageService::path()).removeRecursively();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(LandingPageServiceTest, LivesInTheApplicationSupportFolder)
{
    EXPECT_EQ(QVLandingPageService::path(),
              FileLocations::applicationSupportDirectory() + QStringLiteral("CustomLandingPage.html"));
}

TEST_F(LandingPageServiceTest, BlankTemplateHasEveryPlaceholder)
{
    const QString blank = blankTemplate();
    for (const char *placeholder : {"__FILESIZE__", "__FILENAME__", "__PATH__", "__FILETYPE__", "__SHAREDATE__",
                                    "__UNIXSHAREDATE__", "__PREVIEWURL__", "__LANDINGPAGEURL__", "__PREVIEW__"})
        EXPECT_TRUE(blank.contains(QLatin1String(placeholder))) << placeholder;
}

// One stored-file scenario: layOut prepares the path, and expectBlank picks the blank template
// over expectedText as the value that must be read back.
struct StoredTemplateCase
{
    const char *name;
    std::function<void()> layOut;
    bool expectBlank;
    QString expectedText;
};

class StoredTemplateTest : public LandingPageServiceTest, public testing::WithParamInterface<StoredTemplateCase>
{ };

TEST_P(StoredTemplateTest, ReadsTheFileOrFallsBackToTheBlankTemplate)
{
    GetParam().layOut();
    const QString expected = GetParam().expectBlank ? blankTemplate() : GetParam().expectedText;
    // Stops a vacuous pass where a blank template that failed to load and an empty read would
    // compare equal.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(QVLandingPageService::customLandingPage(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTemplateTest,
    testing::Values(
        StoredTemplateCase{"Missing", [] {}, true, {}},
        StoredTemplateCase{"FolderInItsPlace", [] { QDir().mkpath(QVLandingPageService::path()); }, true, {}},
        StoredTemplateCase{"Utf8Text",
                           [] {
                               // Non-ASCII text checks that the file is decoded as UTF-8, and the
                               // placeholder must come back literally because reading substitutes
                               // nothing.
                               TestFiles::write(QVLandingPageService::path(),
                                                QStringLiteral("<p>Grüße __FILENAME__</p>").toUtf8());
                           },
                           false, QStringLiteral("<p>Grüße __FILENAME__</p>")}),
    [](const testing::TestParamInfo<StoredTemplateCase> &info) { return std::string(info.param.name); });

TEST_F(LandingPageServiceTest, SavingReplacesTheWholeFile)
{
    // The first template is longer than the second, so any of its bytes left past the new end
    // would show up in both comparisons below.
    QVLandingPageService::saveCustomLandingPage(QStringLiteral("<html>a long first template ✓</html>"));
    QVLandingPageService::saveCustomLandingPage(QStringLiteral("<p>é</p>"));

    EXPECT_EQ(QVLandingPageService::customLandingPage(), QStringLiteral("<p>é</p>"));
    QFile file(QVLandingPageService::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QStringLiteral("<p>é</p>").toUtf8());
    // Nothing of the write is left next to it.
    EXPECT_EQ(QDir(FileLocations::applicationSupportDirectory())
                  .entryList({QStringLiteral("CustomLandingPage*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("CustomLandingPage.html")});
}

}
