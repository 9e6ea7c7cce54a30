/*
 * End-to-end tests of the share helper on a virtual X display: the helper is started with items
 * from a temporary folder and talks to the tray program's endpoint on a fixed local port.
 * ShareHelperWithoutFerrywingTest runs it with that port free and cancels each warning with Escape
 * through xdotool. ShareHelperTest starts the tray program once per suite with two stored SSH
 * connections, Alpha on a server that never answers and Beta on a refused port, and shares that
 * process, its temporary folder and the silent server among all its tests. The tests read what the
 * tray program received from its log and temporary folder, check the modes of its folders and
 * files, and compare a screenshot of the preview with the tray's own thumbnail. Tests run in their
 * declared order share state: the Alpha upload ends the silent server for those after it.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "core/endpoint/QVSignature.h"
#include "platform/desktop/ImageScaling.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Patience.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// The endpoint's port; a test skips when another program already holds it.
constexpr quint16 endpointPort = 34344;
// Connection keys stored in the settings; a helper is told which one to use through
// FERRYWING_SHARE_CONNECTION.
const QString alphaKey = QStringLiteral("0E9B7C4A-1F55-4C1D-9E51-6A0F2B3C4D5E");
const QString betaKey = QStringLiteral("7D2F1A3B-8C44-4B2E-A1D0-9F8E7D6C5B4A");
// The helper's warning when nothing answers on the endpoint port, matched in the helper's log.
const QString portNotOpen = QStringLiteral("Please start Ferrywing before using the share helper!");

bool portIsFree(quint16 port)
{
    QTcpServer server;
    // The port is free when a listen succeeds; the server closes as it goes out of scope, so the
    // port is free again on return.
    return server.listen(QHostAddress::LocalHost, port);
}

// Connects within 500 ms, sends a status request and reads until 2 seconds pass without data; it
// counts as answering only if the reply holds a "version" key.
bool endpointAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, endpointPort);
    if (!socket.waitForConnected(500))
        return false;
    // "Connection: close" lets the server close after the reply, which ends the read loop before
    // the 2 seconds.
    socket.write("GET /status HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer.contains("\"version\"");
}

// Polls every 100 ms; the condition is tried before the clock, so it gets a last try after the
// limit is passed, e.g. with 250 ms it is tried near 0, 100, 200 and 300 ms.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Files below folder whose names match pattern, recursively.
QStringList filesMatching(const QString &folder, const QString &pattern)
{
    // The pattern must match the whole file name; callers escape literal names, since "." would
    // otherwise match any character.
    const QRegularExpression name(QStringLiteral("^%1$").arg(pattern));
    QStringList found;
    // Hidden files count too.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (name.match(walk.fileName()).hasMatch())
            found << path;
    }
    return found;
}

const QSize screenSize(1024, 768);

struct HelperRun
{
    // -1 stands for a helper that was killed or did not exit normally.
    int exitCode = -1;
    QString log;
};

// The share helper as a file manager starts it, on the test's display, with temporary files in a folder the test
// can look into.
class ShareHelperFixture : public testing::Test
{
protected:
    // One display for the suite, started in SetUpTestSuite and reset in TearDownTestSuite; null
    // when the variable is unset or the display failed to start.
    static inline std::unique_ptr<VirtualDisplay> display;
    // The files handed to the helper.
    QTemporaryDir items;
    // The TMPDIR of the helper and of xdotool, where leftovers are looked for.
    QTemporaryDir helperTemporary;

    static void startDisplay()
    {
        // Without the variable no display starts, and each SetUp then skips.
        if (!qEnvironmentVariableIsSet("FERRYWING_SHARE_E2E"))
            return;
        display = std::make_unique<VirtualDisplay>();
        if (!display->start(screenSize))
            display.reset();
    }

    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("FERRYWING_SHARE_E2E"))
            GTEST_SKIP() << "runs as share_helper_e2e, in a network of its own";
        // With the variable set, a display that did not start is a failure, not a skip.
        ASSERT_TRUE(display) << "Xvfb did not start";
    }

    // The caller's environment with the virtual display, the xcb platform and a TMPDIR, so what a
    // process makes in its temporary folder lands where the test can look.
    static QProcessEnvironment environment(const QString &temporary)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display->name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("TMPDIR", temporary);
        return environment;
    }

    // Its output, trimmed.
    QString xdotool(const QStringList &arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment(helperTemporary.path()));
        xdotool.start("xdotool", arguments);
        // A hung xdotool fails after the patience limit; a non-zero exit names the arguments that
        // failed.
        EXPECT_TRUE(xdotool.waitForFinished(patienceMs));
        EXPECT_EQ(xdotool.exitCode(), 0) << arguments.join(' ').toStdString();
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    }

    void write(const QString &path, const QByteArray &content)
    {
        ASSERT_TRUE(TestFiles::write(items.filePath(path), content));
    }

    QStringList itemPaths(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths << (name.contains("://") ? name : items.filePath(name));
        return paths;
    }

    // The helper's own log folder, which holds what it logs instead of its terminal.
    static QString helperLogs() { return qEnvironmentVariable("XDG_STATE_HOME") + "/ferrywing-share/logs"; }

    // What the helper logged since it was started.
    static QString helperLog()
    {
        QString log;
        // Every .log file of the folder is joined; startHelper empties the folder first, so only
        // the current run is read.
        for (const QFileInfo &file : QDir(helperLogs()).entryInfoList({"*.log"}, QDir::Files)) {
            QFile opened(file.filePath());
            if (opened.open(QIODevice::ReadOnly))
                log += QString::fromUtf8(opened.readAll());
        }
        return log;
    }

    void startHelper(QProcess &helper, const QStringList &names, const QMap<QString, QString> &variables = {})
    {
        // Clearing the logs before the start keeps earlier runs out of helperLog.
        QDir(helperLogs()).removeRecursively();
        QProcessEnvironment env = environment(helperTemporary.path());
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
            env.insert(variable.key(), variable.value());
        helper.setProcessEnvironment(env);
        // Standard output and error are merged, so a run's log holds both.
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(BuildTree::shareProgram(), itemPaths(names));
        ASSERT_TRUE(helper.waitForStarted());
    }

    // A helper that does not end is waiting on a warning: its own log says which.
    HelperRun finish(QProcess &helper)
    {
        // A helper still running after the patience limit is killed, and its own log is appended
        // to say which warning held it.
        if (!helper.waitForFinished(patienceMs)) {
            helper.kill();
            helper.waitForFinished();
            return {-1, QString::fromUtf8(helper.readAll()) + "\nthe helper did not end; its log:\n" + helperLog()};
        }
        // A crash counts as -1 whatever exit code Qt reports.
        return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1, QString::fromUtf8(helper.readAll())};
    }

    // Nothing the helper made may outlive it.
    QStringList helperLeftovers() const
    {
        // Names starting with "ferrywing-share-" in the helper's TMPDIR; an empty list means it
        // removed its temporary files and archives.
        return QDir(helperTemporary.path()).entryList({"ferrywing-share-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

class ShareHelperWithoutFerrywingTest : public ShareHelperFixture
{
protected:
    // Each suite starts and ends the shared display itself.
    static void SetUpTestSuite() { startDisplay(); }
    static void TearDownTestSuite() { display.reset(); }
};

TEST_F(ShareHelperWithoutFerrywingTest, ShowsItsWarningUntilCancelled)
{
    // The warnings need the port free, so that nothing answers the helper.
    if (!portIsFree(endpointPort))
        GTEST_SKIP() << "another program holds port 34344";
    write("proj/report.txt", "report");
    write("a.txt", "a");
    // Two items with the same file name, which one archive cannot hold side by side.
    write("other/a.txt", "another a");
    struct Case
    {
        const char *what;
        QStringList arguments;  // below the items folder unless absolute
        QString warning;
    };
    const QList<Case> cases = {
        {"Ferrywing not running", {"proj"}, portNotOpen},
        {"a link to another machine", {"sftp://files.example/report.txt"}, "This file cannot be shared with Ferrywing!"},
        {"a file that is gone", {"missing.txt"}, "This file cannot be shared with Ferrywing!"},
        {"two files with the same name", {"a.txt", "other/a.txt"},
         "Error while creating archive. Please contact support if this occurrs again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess helper;
        startHelper(helper, c.arguments);
        QString log;
        EXPECT_TRUE(waitFor(
            [&] {
                helper.waitForReadyRead(100);
                log = helperLog();
                return log.contains("Share helper: " + c.warning);
            },
            patienceMs))
            << log.toStdString();

        // Escape is the cancel button's key.
        const QString window = xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(helper.processId())});
        xdotool({"windowfocus", "--sync", window, "key", "Escape"});
        const HelperRun run = finish(helper);
        // Cancelling ends the helper with exit code 1.
        EXPECT_EQ(run.exitCode, 1) << (log + run.log).toStdString();
        EXPECT_EQ(helperLeftovers(), QStringList());  // archives too
    }
}

// The application's folder below the folder the variable names.
QString applicationFolder(const char *variable)
{
    return qEnvironmentVariable(variable) + "/Ferrywing";
}

class ShareHelperTest : public ShareHelperFixture
{
protected:
    // The tray program's TMPDIR, its process and the file that takes its merged output, all kept
    // for the whole suite.
    static inline std::unique_ptr<QTemporaryDir> ferrywingTemporary;
    static inline std::unique_ptr<QProcess> ferrywing;
    static inline QString ferrywingLog;

    // The key the settings file held when the endpoint first answered: a helper started then signs with it.
    static inline QString keyOnFirstAnswer;
    // Set when the port was busy before the suite began; SetUp then skips instead of failing.
    static inline bool portTaken = false;
    // Takes connections and never answers: an SSH handshake with it waits until its time limit, or until it goes.
    static inline std::unique_ptr<QTcpServer> silentServer;

    static void SetUpTestSuite()
    {
        startDisplay();
        portTaken = !portIsFree(endpointPort);
        if (!display || portTaken)
            return;
        silentServer = std::make_unique<QTcpServer>();
        // Listening on port 0 takes any free port; that port goes into Alpha's hostname, so the
        // server must exist before storeConnections.
        silentServer->listen(QHostAddress::LocalHost);
        storeConnections();
        ferrywingTemporary = std::make_unique<QTemporaryDir>();
        // The leftovers are made before the tray program starts, so its start-up is what must deal
        // with them.
        leaveEarlierRunBehind();
        ferrywing = std::make_unique<QProcess>();
        ferrywing->setProcessEnvironment(environment(ferrywingTemporary->path()));
        ferrywingLog = ferrywingTemporary->filePath("ferrywing.log");
        ferrywing->setProcessChannelMode(QProcess::MergedChannels);
        ferrywing->setStandardOutputFile(ferrywingLog);
        ferrywing->start(BuildTree::trayProgram(), QStringList());
        // If the tray program does not start, or its endpoint does not answer in time, the process
        // is dropped and every test fails in SetUp.
        if (!ferrywing->waitForStarted() || !waitFor(endpointAnswers, patienceMs))
            ferrywing.reset();
        else
            keyOnFirstAnswer = QVSignature::sharedKey(UserDefaults(settingsFile()));
    }

    static void TearDownTestSuite()
    {
        if (ferrywing) {
            // The tray program gets 10 seconds to end after terminate before it is killed.
            ferrywing->terminate();
            if (!ferrywing->waitForFinished(10000))
                ferrywing->kill();
        }
        ferrywing.reset();
        // Its temporary folder goes only after the process has ended.
        ferrywingTemporary.reset();
        silentServer.reset();
        display.reset();
    }

    // What an earlier version left: folders for everyone to read, and the temporary folder of a run that crashed.
    static void leaveEarlierRunBehind()
    {
        // Mode 0755: owner all, group and others read and enter.
        const QFile::Permissions everyoneReads = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (const QString &folder : {applicationFolder("XDG_STATE_HOME") + "/logs", applicationFolder("XDG_DATA_HOME")}) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, everyoneReads);
        }
        QFile::setPermissions(applicationFolder("XDG_STATE_HOME"), everyoneReads);
        // A 1 MiB file (1 << 20 = 1048576 bytes) in a run folder named like the tray program's
        // own, as a crashed run leaves it; a test expects it gone.
        TestFiles::write(ferrywingTemporary->filePath("Ferrywing-run-Ab12Cd/shared-x1y2z3/holiday.mp4"), QByteArray(1 << 20, 'v'));
    }

    static QString settingsFile()
    {
        // QStandardPaths takes the generic config location from XDG_CONFIG_HOME on Linux.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + "/Ferrywing/net.quorvo.Ferrywing.plist";
    }

    // Two SSH connections in Ferrywing's own settings file, the first one active. Beta's server refuses every
    // connection, so an upload to Beta fails soon after it started, with an alert nobody needs to answer. Alpha's
    // server never answers, so what Ferrywing received for it stays where it is for the connection's time limit.
    static void storeConnections()
    {
        UserDefaults defaults(settingsFile());
        SecureDefaults settings(defaults);
        settings.setSecret(settings.configuredSecret());
        settings.setValue(CoreSettings::multipleConnectionsImport, true);
        QVariantMap connections;
        for (const auto &[key, name, created] : {std::tuple{alphaKey, QStringLiteral("Alpha"), QStringLiteral("2026-01-01T10:00:00Z")},
                                                 std::tuple{betaKey, QStringLiteral("Beta"), QStringLiteral("2026-01-02T10:00:00Z")}}) {
            QVariantMap record{{CoreStrings::key, key}, {CoreStrings::name, name},
                               {CoreStrings::created, QDateTime::fromString(created, Qt::ISODate)},
                               {CoreStrings::uploadMethod, "scp"},
                               {"hostname", QStringLiteral("127.0.0.1:%1").arg(key == betaKey ? 1 : silentServer->serverPort())},
                               {"username", "nobody"},
                               {"savePath", "/tmp"}, {"url", "https://files.example/"}};
            connections.insert(key, record);
        }
        settings.setValue(CoreSettings::connections, connections);
        // Alpha is the active connection; the helpers below name theirs explicitly.
        settings.setValue(CoreSettings::activeConnection, alphaKey);
        // Written to disk before the tray program starts and reads it.
        defaults.synchronize();
    }

    void SetUp() override
    {
        ShareHelperFixture::SetUp();
        // A skip or fatal failure in the base only returns from it, so it is checked before going
        // on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (portTaken)
            GTEST_SKIP() << "another program holds port 34344";
        ASSERT_TRUE(ferrywing) << "Ferrywing's endpoint did not answer on port 34344";
    }

    // What Ferrywing received: the files written into its private temporary folder under that name.
    static QStringList received(const QString &pattern) { return filesMatching(ferrywingTemporary->path(), pattern); }

    static QString ferrywingOutput()
    {
        QFile log(ferrywingLog);
        // A log that cannot be opened reads as empty.
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(log.readAll());
    }

    // The files Ferrywing's endpoint received for the connection, as it logged them, in order.
    static QStringList receivedForConnection(const QString &connectionKey)
    {
        // One capture per line, e.g. "Shared file received: /t/a.txt, connection: <key>" gives
        // "/t/a.txt" for that key.
        const QRegularExpression line(QStringLiteral("Shared file received: (.+), connection: %1").arg(connectionKey));
        QStringList paths;
        for (const QString &text : ferrywingOutput().split('\n')) {
            if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
                paths << match.captured(1);
        }
        return paths;
    }

    HelperRun share(const QStringList &names, const QMap<QString, QString> &variables = {})
    {
        QProcess helper;
        QMap<QString, QString> all = variables;
        // Beta by default: its upload fails soon, while an upload to Alpha waits on the silent
        // server.
        if (!all.contains("FERRYWING_SHARE_CONNECTION"))
            all.insert("FERRYWING_SHARE_CONNECTION", betaKey);
        startHelper(helper, names, all);
        return finish(helper);
    }
};

// A first start makes the key and holds its other settings' writes until the launch is done: the key is on disk
// before the endpoint answers, or a helper started then is refused.
TEST_F(ShareHelperTest, TheSharedKeyIsInTheSettingsFileOnceTheEndpointAnswers)
{
    // The key read in SetUpTestSuite must already exist when the endpoint first answers.
    EXPECT_FALSE(keyOnFirstAnswer.isEmpty());
}

TEST_F(ShareHelperTest, OneFileArrivesUnchanged)
{
    QByteArray content;
    // i * 7 cut to a byte cycles through all 256 byte values, zero included, since 7 and 256 share
    // no factor; 100000 bytes in all.
    for (int i = 0; i < 100000; ++i)
        content += static_cast<char>(i * 7);
    write("one/picture of me.png", content);
    // Alpha's upload waits on the silent server, so the received file stays in place for the
    // checks below.
    const HelperRun run = share({"one/picture of me.png"}, {{"FERRYWING_SHARE_CONNECTION", alphaKey}});
    ASSERT_EQ(run.exitCode, 0) << run.log.toStdString() << ferrywingOutput().toStdString();
    // The terminal it was started from hears nothing of its work, its connection keys least of all; its log does.
    EXPECT_FALSE(run.log.contains(alphaKey) || run.log.contains("a dir?")) << run.log.toStdString();
    EXPECT_TRUE(helperLog().contains("a dir?"));
    // Escaped so the dot matches only a dot.
    const QStringList files = received(QRegularExpression::escape("picture of me.png"));
    ASSERT_EQ(files.size(), 1) << ferrywingOutput().toStdString();
    // The endpoint's first log line for Alpha names this same file.
    EXPECT_EQ(receivedForConnection(alphaKey).value(0), files.first());
    QFile file(files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    EXPECT_EQ(helperLeftovers(), QStringList());
    silentServer.reset();  // Alpha's upload ends now, and the uploads to Beta no longer wait behind it
}

TEST_F(ShareHelperTest, AReceivedFileGoesOnceItsUploadHasEnded)
{
    write("gone.txt", "gone after the upload");
    // Beta's server refuses the connection, so the upload ends quickly, with an alert.
    ASSERT_EQ(share({"gone.txt"}).exitCode, 0);
    const QStringList received = receivedForConnection(betaKey);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_TRUE(received.last().endsWith("/gone.txt"));
    // The received file is removed once its upload has ended, within the patience limit.
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(received.last()); }, patienceMs))
        << ferrywingOutput().toStdString();
}

// As a user types it in the item's folder: after "--" a name is an item, whatever it looks like.
TEST_F(ShareHelperTest, AnItemNamedLikeAnOptionArrivesAfterTheDoubleDash)
{
    write("--odd-name.txt", "odd");
    QProcess helper;
    QProcessEnvironment env = environment(helperTemporary.path());
    env.insert("FERRYWING_SHARE_CONNECTION", betaKey);
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    // Started from the items folder, so the item is named relative to it.
    helper.setWorkingDirectory(items.path());
    // "--" ends the options, so the next argument is an item even though it begins with dashes.
    helper.start(BuildTree::shareProgram(), {"--", "--odd-name.txt"});
    ASSERT_TRUE(helper.waitForStarted());
    const HelperRun run = finish(helper);
    ASSERT_EQ(run.exitCode, 0) << run.log.toStdString() << ferrywingOutput().toStdString();
    const QStringList received = receivedForConnection(betaKey);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(QFileInfo(received.last()).fileName(), "--odd-name.txt");
}

TEST_F(ShareHelperTest, WhatFerrywingKeepsIsItsUsersAlone)
{
    write("private.txt", "private");
    ASSERT_EQ(share({"private.txt"}).exitCode, 0);
    const QStringList received = receivedForConnection(betaKey);
    ASSERT_FALSE(received.isEmpty());
    // Every folder holding the tray program's state, data, settings, logs and received files must
    // be 0700, even those left at 0755 before the start.
    QStringList folders = {applicationFolder("XDG_STATE_HOME"), applicationFolder("XDG_STATE_HOME") + "/logs",
                           applicationFolder("XDG_DATA_HOME"), applicationFolder("XDG_CONFIG_HOME"),
                           QFileInfo(received.last()).path()};
    folders << QDir(ferrywingTemporary->path()).entryList({"Ferrywing-run-*"}, QDir::Dirs);
    for (QString &folder : folders) {
        if (QDir::isRelativePath(folder))
            folder = ferrywingTemporary->filePath(folder);
        EXPECT_EQ(TestFiles::mode(folder), 0700u) << folder.toStdString();
    }
    QStringList files = filesMatching(applicationFolder("XDG_STATE_HOME") + "/logs", ".*\\.log");
    files << applicationFolder("XDG_CONFIG_HOME") + "/net.quorvo.Ferrywing.plist";
    // At least one log file and the settings file.
    ASSERT_GE(files.size(), 2);
    for (const QString &file : files)
        EXPECT_EQ(TestFiles::mode(file), 0600u) << file.toStdString();
}

TEST_F(ShareHelperTest, TheTemporaryFolderOfACrashedRunIsGone)
{
    EXPECT_FALSE(QFileInfo::exists(ferrywingTemporary->filePath("Ferrywing-run-Ab12Cd")));
    // Only the current run's folder remains.
    EXPECT_EQ(QDir(ferrywingTemporary->path()).entryList({"Ferrywing-run-*"}, QDir::Dirs).size(), 1);
}

TEST_F(ShareHelperTest, FoldersAndSeveralItemsArriveAsOneArchive)
{
    write("proj/readme.txt", "read me");
    write("proj/sub/data.bin", "data");
    write("a.txt", "a");
    write("b.txt", "b");
    write("c.txt", "c");
    // The name of an archive of several items: "Files-", a four-digit field and five two-digit
    // fields, then 8 letters or digits.
    const QString files = QStringLiteral("Files-\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-[A-Za-z0-9]{8}\\.zip");
    // A German locale must give an archive name of the same pattern.
    const QMap<QString, QString> german = {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}};
    struct Case
    {
        const char *what;
        QStringList items;
        QMap<QString, QString> variables;
        QString archiveName;  // a pattern
    };
    const QList<Case> cases = {
        {"one folder", {"proj"}, {}, "proj\\.zip"},
        {"three files", {"a.txt", "b.txt", "c.txt"}, {}, files},
        {"three files, German locale", {"a.txt", "b.txt", "c.txt"}, german, files},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counting earlier lines first keeps only this run's received files.
        const qsizetype before = receivedForConnection(betaKey).size();
        const HelperRun run = share(c.items, c.variables);
        ASSERT_EQ(run.exitCode, 0) << run.log.toStdString() << ferrywingOutput().toStdString();
        const QStringList received = receivedForConnection(betaKey).mid(before);
        ASSERT_EQ(received.size(), 1) << run.log.toStdString();
        const QRegularExpression archiveName(QStringLiteral("^%1$").arg(c.archiveName));
        EXPECT_TRUE(archiveName.match(QFileInfo(received.first()).fileName()).hasMatch()) << received.first().toStdString();
        // Each archive is received into the tray program's temporary folder.
        EXPECT_TRUE(received.first().startsWith(ferrywingTemporary->path() + "/"));
        EXPECT_EQ(helperLeftovers(), QStringList());
    }
}

// Line art of one bit a pixel, a checkerboard of two colours: the preview shows it as the tray's thumbnail scales it,
// where a decoder's scaling without grey levels made noise of it.
TEST_F(ShareHelperTest, PreviewsAOneBitPictureAsTheTraysThumbnail)
{
    // A 300 by 200 one-bit image with a two-colour table.
    QImage board(300, 200, QImage::Format_Mono);
    board.setColorTable({qRgb(0x20, 0x60, 0xc0), qRgb(0xff, 0xd0, 0x30)});
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, (x / 20 + y / 20) % 2);
    }
    ASSERT_TRUE(board.save(items.filePath("board.png"), "PNG"));
    // The saved PNG must still be one bit a pixel, or the case it tests is not there.
    ASSERT_EQ(QImage(items.filePath("board.png")).format(), QImage::Format_Mono);
    // The expected thumbnail, scaled with the tray's own function into a 128 by 85 box.
    const QImage thumbnail = ImageScaling::scaledProportionally(board, {128, 85});

    // Without a connection named, the helper waits for a click on Upload with the preview shown.
    QProcess helper;
    startHelper(helper, {"board.png"});
    const QString window = xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(helper.processId())});
    QImage shown;
    double difference = 0;
    // The mean difference of a colour channel between the thumbnail and the best place for it at the window's top.
    // The window is raised first: the alert of an earlier upload to Beta may come up over it, and what the alert
    // covers reads as black.
    const auto look = [&] {
        xdotool({"windowraise", window});
        QProcess import;
        import.setProcessEnvironment(environment(helperTemporary.path()));
        import.start("import", {"-window", window, "png:-"});
        import.waitForFinished(patienceMs);
        shown = QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
        difference = 255;
        // Left positions are tried within 2 pixels of the horizontal centre, tops from 0 until 80.
        const int centre = (shown.width() - thumbnail.width()) / 2;
        for (int top = 0; top + thumbnail.height() <= std::min(shown.height(), 80 + thumbnail.height()); ++top) {
            for (int left = std::max(0, centre - 2); left <= centre + 2 && left + thumbnail.width() <= shown.width();
                 ++left) {
                qint64 sum = 0;
                for (int y = 0; y < thumbnail.height(); ++y) {
                    for (int x = 0; x < thumbnail.width(); ++x) {
                        const QRgb a = thumbnail.pixel(x, y);
                        const QRgb b = shown.pixel(left + x, top + y);
                        sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                               + std::abs(qBlue(a) - qBlue(b));
                    }
                }
                // The sum is over three channels of every pixel, e.g. a 128 by 85 thumbnail
                // divides by 3 × 10880 = 32640; the best position keeps the smallest mean.
                difference = std::min(difference, double(sum) / (3.0 * thumbnail.width() * thumbnail.height()));
            }
        }
        return difference < 4;
    };
    // The wait's result is not used: the last difference is checked after the screenshot is saved.
    waitFor(look, patienceMs);
    QDir().mkpath(BuildTree::testOutput("share"));
    // The screenshot is kept in the test output, pass or fail.
    shown.save(BuildTree::testOutput("share") + "/preview-1-bit.png");
    EXPECT_LT(difference, 4) << "the preview differs from the tray's thumbnail";

    xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    // Escape cancels, so the helper ends with exit code 1.
    EXPECT_EQ(finish(helper).exitCode, 1);
}
}
