/*
 * Runs ldd on each built program and checks which shared libraries it pulls in. The web-engine and
 * editor libraries must appear in the web-windows program and in neither the tray nor the share
 * program. Each Linking value names a program and whether those libraries are expected, and the
 * parameterised suite runs the check once per value.
 */
#include "tests/support/BuildTree.h"
#include "tests/support/Patience.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Loading a web engine costs a program about 85 MB at rest: only the web-windows program may link it.
struct Linking
{
    QString program;
    bool webEngine;
};

class LinkedLibrariesTest : public testing::TestWithParam<Linking>
{
};


TEST_P(LinkedLibrariesTest, onlyTheWebWindowsProgramLinksTheWebEngineAndTheEditor)
{
    QProcess ldd;
    ldd.start("ldd", {GetParam().program});
    ASSERT_TRUE(ldd.waitForFinished(patienceMs));
    // A nonzero exit means ldd could not read the program, and then every absence check would pass
    // for the wrong reason.
    ASSERT_EQ(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Matches on the name prefix, so the check holds whatever version suffix the library file
    // carries.
    for (const char *library : {"libQt6WebEngineCore", "libQt6WebEngineWidgets", "libqscintilla2_qt6"})
        EXPECT_EQ(libraries.contains(library), GetParam().webEngine) << GetParam().program.toStdString() << ": " << library;
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkedLibrariesTest,
                         testing::Values(Linking{BuildTree::trayProgram(), false}, Linking{BuildTree::shareProgram(), false},
                                         Linking{BuildTree::webWindowsProgram(), true}));

}  // namespace
