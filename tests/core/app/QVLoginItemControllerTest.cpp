/*
 * Checks the login-item controller against a real autostart folder. The fixture points
 * XDG_CONFIG_HOME at a temporary directory, so a switched-on controller shows up there as a
 * .desktop file, and it sends the log into a second temporary directory. Each test builds
 * controllers with some identifier and flips the switch. It then inspects the file, the
 * startAtLogin and enabled properties, the emitted signals and the logged lines. A fresh
 * controller on the same folder reads back what an earlier one wrote, so the state lives in that
 * file alone.
 */
#include "core/app/QVLoginItemController.h"
#include "platform/base/Log.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString helperIdentifier = QStringLiteral("net.quorvo.Ferrywing4Helper");
const QString helper = QStringLiteral("/opt/ferrywing/ferrywing-helper");

class QVLoginItemControllerTest : public testing::Test
{
protected:
    void SetUp() override { Log::setUp(m_logs.path()); }

    // The entry is named after the helper identifier, whatever identifier the controller was
    // given, as the first test checks.
    QString entryPath() const { return m_config.path() + "/autostart/net.quorvo.Ferrywing4Helper.desktop"; }
    bool logShows(const QString &line) const
    {
        // Polls for up to 5000 ms and rereads every .log file on each pass, so a line that reaches
        // disk only after the call still counts. Returns false once the time runs out.
        return QTest::qWaitFor(
            [&] {
                for (const QString &name : QDir(m_logs.path()).entryList({"*.log"}, QDir::Files)) {
                    QFile file(QDir(m_logs.path()).filePath(name));
                    if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(line))
                        return true;
                }
                return false;
            },
            5000);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_logs;
    // Declared after m_config, so the folder exists by the time its path is exported. Members are
    // destroyed in reverse order, so this is released before the folder is removed.
    ScopedEnvironment m_environment{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
};

TEST_F(QVLoginItemControllerTest, anyIdentifierBecomesTheHelpersOwn)
{
    // The empty but non-null QString counts as an identifier here, unlike the null QString() of
    // the next test.
    for (const QString &identifier : {QString(""), QString("net.quorvo.Ferrywing4"), QString("something.else")}) {
        SCOPED_TRACE(identifier.toStdString());
        QVLoginItemController controller(identifier, helper);
        EXPECT_EQ(controller.identifier(), helperIdentifier);
        controller.setStartAtLogin(true);
        EXPECT_TRUE(QFileInfo::exists(entryPath()));
        controller.setStartAtLogin(false);
        EXPECT_FALSE(QFileInfo::exists(entryPath()));
    }
}

TEST_F(QVLoginItemControllerTest, withoutAnIdentifierNothingIsQueriedOrChanged)
{
    // A controller with the right identifier writes the entry first. The idle controller is thus
    // seen to leave an existing file alone, rather than merely finding none.
    QVLoginItemController on(helperIdentifier, helper);
    on.setStartAtLogin(true);
    QVLoginItemController idle(QString(), helper);
    QSignalSpy changes(&idle, &QVLoginItemController::startAtLoginChanged);
    // A null identifier reads as off and not enabled, even though the entry exists on disk.
    EXPECT_FALSE(idle.startAtLogin());
    EXPECT_FALSE(idle.enabled());
    idle.setStartAtLogin(false);
    EXPECT_TRUE(idle.identifier().isNull());
    EXPECT_TRUE(QFileInfo::exists(entryPath()));
    EXPECT_EQ(changes.count(), 0);
}

// "enabled" tells whether the last change succeeded, so a successful switch-off leaves it on while the query says
// off; each change is announced once.
TEST_F(QVLoginItemControllerTest, theSwitchWritesAndRemovesTheEntryAndAnnouncesEachChangeOnce)
{
    struct Step
    {
        bool on;
        bool entry;
        bool enabledAfterChange;
    };
    // The two successive switch-ons check that a repeat still writes the entry and still emits
    // each signal once.
    const Step steps[] = {{true, true, true}, {false, false, true}, {true, true, true}, {true, true, true},
                          {false, false, true}};
    QVLoginItemController controller(helperIdentifier, helper);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.on);
        QSignalSpy changes(&controller, &QVLoginItemController::startAtLoginChanged);
        QSignalSpy enabledChanges(&controller, &QVLoginItemController::enabledChanged);
        controller.setStartAtLogin(step.on);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(enabledChanges.count(), 1);
        EXPECT_EQ(controller.enabled(), step.enabledAfterChange);
        EXPECT_EQ(QFileInfo::exists(entryPath()), step.entry);
        EXPECT_EQ(controller.startAtLogin(), step.on);
        EXPECT_EQ(controller.enabled(), step.on);
        // A new controller on the same folder learns the state from the file alone.
        EXPECT_EQ(QVLoginItemController(helperIdentifier, helper).startAtLogin(), step.on);
    }
}

TEST_F(QVLoginItemControllerTest, aRefusedChangeIsLoggedAndLeavesEnabledOff)
{
    // A plain file where the autostart directory should be keeps the entry from being written.
    QFile blocker(m_config.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVLoginItemController controller(helperIdentifier, helper);
    QSignalSpy changes(&controller, &QVLoginItemController::startAtLoginChanged);
    controller.setStartAtLogin(true);
    // Even a failed change emits startAtLoginChanged once, and the property then reads off.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(controller.enabled());
    EXPECT_FALSE(controller.startAtLogin());
    EXPECT_TRUE(logShows("Launch at login could not be changed!"));
}

TEST_F(QVLoginItemControllerTest, theStateFoundAtStartIsLogged)
{
    // A temporary controller writes the entry and is gone before the one under test is built. What
    // gets logged therefore comes from the constructor's look at the file.
    QVLoginItemController(helperIdentifier, helper).setStartAtLogin(true);
    // QString("") is empty but not null, so this controller still takes the helper identifier and
    // queries it.
    QVLoginItemController on(QString(""), helper);
    EXPECT_TRUE(on.enabled());
    EXPECT_TRUE(logShows("Launcher 'net.quorvo.Ferrywing4Helper' is configured to start at login"));
    on.setStartAtLogin(false);
    QVLoginItemController off(helperIdentifier, helper);
    EXPECT_FALSE(off.enabled());
    EXPECT_TRUE(logShows("Launcher 'net.quorvo.Ferrywing4Helper' is not configured to start at login"));
}

}
