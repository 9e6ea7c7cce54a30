#include "tests/support/BuildTree.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished
{
    int status;
    QString output;
    QString error;
};

// The helper run without a display, its data and configuration in the given home.
Finished runWithoutDisplay(const QTemporaryDir &home, const QStringList &arguments)
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(variable);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    helper.setProcessEnvironment(environment);
    helper.start(BuildTree::shareProgram(), arguments);
    EXPECT_TRUE(helper.waitForFinished());
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAllStandardOutput()),
            QString::fromLocal8Bit(helper.readAllStandardError())};
}

// --help, --version and unknown options are answered before the helper opens a window or adds its file-manager
// entries: without a display, where items are refused with the reason.
TEST(ShareCommandLineTest, OptionsAreAnsweredWithoutAWindow)
{
    struct Case
    {
        QStringList arguments;
        int status;
        QString output;  // a pattern of standard output
        QString error = {};  // a pattern of standard error
    };
    const QList<Case> cases = {
        {.arguments = {"--help"},
         .status = 0,
         .output = "^Usage: .*ferrywing-share \\[options\\] FILE-OR-FOLDER\\.\\.\\.\n"},
        {.arguments = {"-h", "a.txt"}, .status = 0, .output = "-v, --version"},
        {.arguments = {"--version"}, .status = 0, .output = "^ferrywing-share \\(Ferrywing\\) \\d+\\.\\d+\\.\\d+\n$"},
        {.arguments = {"--bogus", "a.txt"},
         .status = 2,
         .output = "^$",
         .error = "^Unknown option 'bogus'\\.\n\nUsage: "},
        {.arguments = {"a.txt", "-platform", "xcb"}, .status = 2, .output = "^$", .error = "^Unknown options: p, l, a"},
        {.arguments = {"a.txt"},
         .status = 2,
         .output = "^$",
         .error = "^ferrywing-share: no display to show its window on\\. [^\n]*\n$"},
    };
    QTemporaryDir home;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished finished = runWithoutDisplay(home, c.arguments);
        EXPECT_EQ(finished.status, c.status);
        EXPECT_TRUE(QRegularExpression(c.output).match(finished.output).hasMatch()) << finished.output.toStdString();
        EXPECT_TRUE(QRegularExpression(c.error).match(finished.error).hasMatch()) << finished.error.toStdString();
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "nothing was installed or stored";
}

// A start without items, as a first run from a menu, adds the file-manager entries and gives the usage, display or
// not.
TEST(ShareCommandLineTest, AStartWithoutItemsAddsTheEntriesWithoutADisplay)
{
    QTemporaryDir home;
    const Finished finished = runWithoutDisplay(home, {});
    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.output, QString());
    EXPECT_EQ(finished.error, QStringLiteral("Usage: ferrywing-share FILE-OR-FOLDER...\n"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("data/nautilus/scripts/Share with Ferrywing")));
}
}
