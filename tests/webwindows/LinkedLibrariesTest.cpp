#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Loading a web engine costs a program about 85 MB at rest: only the web-windows program may link it.
struct Linking
{
    const char *program;
    bool webEngine;
};

class LinkedLibrariesTest : public testing::TestWithParam<Linking>
{
};

}

TEST_P(LinkedLibrariesTest, onlyTheWebWindowsProgramLinksTheWebEngineAndTheEditor)
{
    QProcess ldd;
    ldd.start("ldd", {GetParam().program});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    for (const char *library : {"libQt6WebEngineCore", "libQt6WebEngineWidgets", "libqscintilla2_qt6"})
        EXPECT_EQ(libraries.contains(library), GetParam().webEngine) << GetParam().program << ": " << library;
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkedLibrariesTest,
                         testing::Values(Linking{FW_TRAY_PROGRAM, false}, Linking{FW_SHARE_PROGRAM, false},
                                         Linking{FW_WEBWINDOWS_PROGRAM, true}));
