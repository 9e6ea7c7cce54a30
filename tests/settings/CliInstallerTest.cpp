/*
 * Tests CliInstaller against a system bin folder and a user bin folder inside a temporary folder,
 * with every alert captured and answered with m_answer. The same installCliAction call installs
 * when no tool is there and removes it when one is, as the first test shows. The tests cover
 * installing and removing, how the fw script handles options, the script without the program, and
 * falling back to the user folder. They also cover refusing a name taken while the user is asked,
 * removing only the installer's own script, and the settings pane's button.
 */
#include "platform/desktop/Alert.h"
#include "settings/CliInstaller.h"
#include "settings/panes/QVSettings_SettingsViewController.h"
#include "tests/support/BuildTree.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/settings/FakeSettingsFollowers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace {

class CliInstallerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The answer is the index of the button pressed; it stays 0 unless a test changes
        // m_answer.
        Alert::setPresenter([this](const AlertRequest &alert) {
            m_alerts << alert;
            return m_answer;
        });
    }
    // Clears the presenter so later tests do not reach one that captures this destroyed fixture.
    void TearDown() override { Alert::setPresenter({}); }

    QString system() const { return m_folder.filePath("usr/local/bin"); }
    QString user() const { return m_folder.filePath("home/.local/bin"); }
    // Built fresh from the same two folders on each call.
    CliInstaller installer() const { return CliInstaller(system(), user()); }

    // Installs or removes with a throw-away installer, as a pane may be closed before the answer, and waits for it.
    void installCliAction()
    {
        bool done = false;
        installer().installCliAction([&done] { done = true; }, nullptr);
        // The test fails if the completion callback has not run within 3 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 3000));
        QCoreApplication::processEvents();  // the message that says how it went
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const AlertRequest &alert : m_alerts)
            texts << alert.message;
        return texts;
    }

    QTemporaryDir m_folder;
    QList<AlertRequest> m_alerts;
    int m_answer = 0;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


TEST_F(CliInstallerTest, InstallsIntoTheSystemFolderMadeWhenMissingThenRemovesIt)
{
    // Only usr/local exists, so the installer must make the bin folder itself.
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath("usr/local")));
    const QString tool = system() + "/fw";
    // The system folder is on PATH here, so the success text below has no note about this
    // session's PATH, unlike the user-folder case.
    const ScopedEnvironment path("PATH", QFile::encodeName(system()) + ":/usr/bin:/bin");

    installCliAction();
    ASSERT_TRUE(QFileInfo::exists(tool));
    // 0755: readable and executable by everyone, writable by the owner.
    EXPECT_EQ(TestFiles::mode(tool), 0755u);
    EXPECT_TRUE(contents(tool).contains("--upload-text"));
    EXPECT_TRUE(installer().isCliInstalled());
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts[0].message, "The Ferrywing CLI has been successfully installed.");
    EXPECT_EQ(m_alerts[0].informativeText, QString("The CLI is available at %1. Make sure this directory is in your "
                                                   "PATH environment variable.").arg(tool));
    EXPECT_EQ(m_alerts[0].buttons, QStringList{"Close"});
    EXPECT_TRUE(m_alerts[0].informational) << "a success is no warning";

    // The tool is now there, so the same call removes it.
    installCliAction();
    EXPECT_FALSE(QFileInfo::exists(tool));
    EXPECT_EQ(messages().last(), "The Ferrywing CLI has been successfully uninstalled.");
    EXPECT_TRUE(m_alerts.last().informational);
}

// `fw --help` tells how to use it and an unknown option is refused, as `ferrywing` does; after "--" every argument is
// a file, also one whose name looks like an option.
TEST_F(CliInstallerTest, TheToolAnswersItsOptionsAndHandsFilesOverAfterTheDashes)
{
    ASSERT_TRUE(QDir().mkpath(system()));
    const QString received = m_folder.filePath("arguments");
    // A fake ferrywing writes its arguments, one per line, to a .part file and then renames it, so
    // the file appears only when it is complete.
    ASSERT_TRUE(TestFiles::write(system() + "/ferrywing",
                                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >" + received.toUtf8() + ".part\nmv "
                                     + received.toUtf8() + ".part " + received.toUtf8() + "\n"));
    ASSERT_TRUE(QFile::setPermissions(system() + "/ferrywing", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // PATH lets the installed tool find the fake program.
    const ScopedEnvironment path("PATH", QFile::encodeName(system()) + ":/usr/bin:/bin");
    installCliAction();

    struct Case
    {
        QStringList arguments;
        int status;
        QByteArray output;  // the start of standard output
        QByteArray error;  // the start of standard error
    };
    // -h followed by a file still prints the usage text and exits 0. Unknown options exit with 2
    // and report on standard error.
    const QList<Case> answered = {
        {{"--help"}, 0, "Usage: fw [--] FILE...", ""},
        {{"-h", "a.txt"}, 0, "Usage: fw [--] FILE...", ""},
        {{"--version"}, 2, "", "fw: unknown option --version\nUsage: fw"},
        {{"-x.png"}, 2, "", "fw: unknown option -x.png\nUsage: fw"},
    };
    for (const Case &c : answered) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess tool;
        tool.start(system() + "/fw", c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), c.status);
        EXPECT_TRUE(tool.readAllStandardOutput().startsWith(c.output));
        EXPECT_TRUE(tool.readAllStandardError().startsWith(c.error));
    }
    // None of these runs may have started the program.
    EXPECT_FALSE(QFileInfo::exists(received)) << "an option was handed over: " << contents(received).toStdString();

    // After "--", every argument is handed over, and the expected output shows the "--" itself is
    // passed on as the first one.
    ASSERT_EQ(QProcess::execute(system() + "/fw", {"--", "--help", "-x.png"}), 0);
    // The arguments file can appear after fw returns, so the test waits up to 10 seconds for the
    // renamed file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 10000));
    EXPECT_EQ(contents(received), "--\n--help\n-x.png\n");
}

// A tool left behind by a removed install says so and fails instead of handing the files to nothing.
TEST_F(CliInstallerTest, TheToolWithoutTheProgramSaysSoAndFails)
{
    ASSERT_TRUE(QDir().mkpath(system()));
    installCliAction();
    // Precondition: there is no ferrywing beside the test executable.
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/ferrywing"));
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH holds only the system folder, and there is no ferrywing in it.
    environment.insert("PATH", system());
    tool.setProcessEnvironment(environment);
    tool.start(system() + "/fw", {m_folder.filePath("Report.pdf")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAllStandardError().contains("Ferrywing is not installed"));
}

TEST_F(CliInstallerTest, WhereTheSystemFolderCannotBeMadeTheUsersFolderIsOffered)
{
    // A file where a parent folder should be: the system folder cannot be made, not even by root.
    ASSERT_TRUE(TestFiles::write(m_folder.filePath("usr"), "not a folder"));
    // First answered with button 1, then with button 0; the install into the user folder comes
    // only from the round answered with 0.
    for (const int answer : {1, 0}) {
        m_alerts.clear();
        m_answer = answer;
        installCliAction();
        ASSERT_GE(m_alerts.size(), 1);
        EXPECT_EQ(m_alerts[0].message, QString("Ferrywing cannot write to %1").arg(system()));
        // The question names the user folder as the place it offers.
        EXPECT_TRUE(m_alerts[0].informativeText.contains(user()));
    }
    EXPECT_EQ(installer().installedPath(), user() + "/fw") << "installed once the user agreed";
    EXPECT_EQ(messages().last(), "The Ferrywing CLI has been successfully installed.");
    // A folder made just now is in no running session's PATH: the user learns when the plain "fw" works.
    EXPECT_TRUE(m_alerts.last().informativeText.endsWith(
        QString("\n\n%1 is not in the PATH of this session yet; most systems add it at your next login. Until then, "
                "start the CLI by its full path.").arg(user())))
        << m_alerts.last().informativeText.toStdString();
}

TEST_F(CliInstallerTest, ANameTakenWhileTheUserIsAskedIsLeftAsItWas)
{
    // The same file at usr blocks the system folder; the user folder exists, and a private file
    // sits under home/.ssh.
    ASSERT_TRUE(TestFiles::write(m_folder.filePath("usr"), "not a folder"));
    ASSERT_TRUE(QDir().mkpath(user()));
    const QString secret = m_folder.filePath("home/.ssh/id_ed25519");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(secret).path()));
    struct Case
    {
        const char *what;
        std::function<bool(const QString &tool)> take;
    };
    // Each case puts something at the user tool's path while the question is still open.
    const QList<Case> cases = {
        {"a link to a private file", [&](const QString &tool) { return QFile::link(secret, tool); }},
        {"a link to nowhere", [&](const QString &tool) { return QFile::link(user() + "/missing", tool); }},
        {"another program", [](const QString &tool) { return TestFiles::write(tool, "#!/bin/sh\n"); }},
    };
    const QString tool = user() + "/fw";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The secret is rewritten with mode 0600 in each round, so any change to its contents or
        // mode would show.
        ASSERT_TRUE(TestFiles::write(secret, "private key\n"));
        ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        m_alerts.clear();
        bool taken = false;
        // Takes the name when the question about the system folder is shown, then agrees with
        // button 0.
        Alert::setPresenter([&](const AlertRequest &alert) {
            m_alerts << alert;
            if (alert.message.startsWith("Ferrywing cannot write to"))
                taken = c.take(tool);
            return 0;
        });
        installCliAction();
        ASSERT_TRUE(taken);
        // The two alerts are the question and the failure.
        ASSERT_EQ(messages().size(), 2);
        EXPECT_NE(messages().last(), "The Ferrywing CLI has been successfully installed.");
        // The failure text carries the system's "File exists" error.
        EXPECT_TRUE(m_alerts.last().informativeText.contains("File exists"))
            << m_alerts.last().informativeText.toStdString();
        // The secret keeps its mode and contents, and the target of the dangling link is never
        // created, so nothing was written through a link.
        EXPECT_EQ(TestFiles::mode(secret), 0600u);
        QFile key(secret);
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        EXPECT_EQ(key.readAll(), "private key\n");
        EXPECT_FALSE(QFileInfo::exists(user() + "/missing"));
        // Clears the name for the next case.
        QFile::remove(tool);
    }
}

TEST_F(CliInstallerTest, RemovesOnlyItsOwnScript)
{
    // A different script at the tool's path makes the call an uninstall, which must refuse and
    // leave the file alone.
    ASSERT_TRUE(TestFiles::write(system() + "/fw", "#!/bin/sh\necho another program\n"));
    installCliAction();
    EXPECT_TRUE(QFileInfo::exists(system() + "/fw"));
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_TRUE(m_alerts[0].message.startsWith(QString("Failed to uninstall the Ferrywing CLI at\n\n%1\n\n").arg(system() + "/fw")));
}

TEST_F(CliInstallerTest, ThePanesButtonSaysWhatItWillDo)
{
    ASSERT_TRUE(QDir().mkpath(system()));
    FakeSettingsFollowers followers;
    QVSettings_SettingsViewController pane(followers, nullptr, installer());
    auto *button = pane.findChild<QPushButton *>("installCliButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Install CLI");
    EXPECT_EQ(button->text(), "Install CLI");
    pane.show();
    // The click starts the install; the title changes once it has finished, so the test waits for
    // it.
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->text() == "Uninstall CLI"; }, 3000));
    QCoreApplication::processEvents();
    const QFontMetrics metrics = button->fontMetrics();
    // The width left beside the title must be at least two line heights in total.
    EXPECT_GE(button->width() - metrics.horizontalAdvance(button->text()), 2 * metrics.height())
        << "the title keeps clear of the button's edges";
    // Saves a screenshot of the pane to the test output folder and prints its path.
    QDir().mkpath(BuildTree::testOutput("preferences"));
    const QString picture = BuildTree::testOutput("preferences") + "/preferences-general-cli-installed.png";
    ASSERT_TRUE(pane.grab().save(picture));
    std::printf("screenshot: %s\n", qPrintable(picture));
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->text() == "Install CLI"; }, 3000));
    // The message comes a moment after the title: it must reach this test, not a window of the tests after it.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return messages().contains("The Ferrywing CLI has been successfully uninstalled."); }, 3000));
}

}  // namespace
