#include "tests/support/BuildTree.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// --help, --version, unknown options and a start without items are answered before the helper opens a window or adds
// its file-manager entries: without a display, where items are refused with the reason.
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
        {.arguments = {}, .status = 2, .output = "^$", .error = "^Usage: ferrywing-share FILE-OR-FOLDER\\.\\.\\.\n$"},
        {.arguments = {"a.txt"},
         .status = 2,
         .output = "^$",
         .error = "(^|\n)ferrywing-share: no display to show its window on\\. "},
    };
    QTemporaryDir home;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(variable);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        helper.setProcessEnvironment(environment);
        helper.start(BuildTree::shareProgram(), c.arguments);
        ASSERT_TRUE(helper.waitForFinished());
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), c.status);
        const QString output = QString::fromLocal8Bit(helper.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(helper.readAllStandardError());
        EXPECT_TRUE(QRegularExpression(c.output).match(output).hasMatch()) << output.toStdString();
        EXPECT_TRUE(QRegularExpression(c.error).match(error).hasMatch()) << error.toStdString();
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "nothing was installed or stored";
}

}
