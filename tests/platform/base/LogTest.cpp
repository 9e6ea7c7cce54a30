/*
 * Tests the file log against a clock the test controls. SetUp pins Clock's current time to m_now
 * and points Log at a fresh folder, so moving m_now stands in for time passing and calling
 * Log::setUp again stands in for a restart. Lines must carry a timestamp, errors must be on disk
 * when the call returns, and files roll every rollingSeconds with four kept.
 */
#include "platform/base/Clock.h"
#include "platform/base/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// 691200 seconds, eight days.
constexpr qint64 rollingSeconds = 691200;

class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_now = QDateTime::currentDateTime();
        Clock::setNowForTesting([this] { return m_now; });
        Log::setUp(m_folder.path());
    }
    void TearDown() override { Clock::setNowForTesting({}); }

    // Sorted by name, and the tests take the last one as the newest, so file names must sort by
    // time.
    QStringList logFiles() const { return QDir(m_folder.path()).entryList({"*.log"}, QDir::Files, QDir::Name); }

    QString newestLog() const
    {
        QFile file(QDir(m_folder.path()).filePath(logFiles().last()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_folder;
    QDateTime m_now;
};

QRegularExpression stampedLine(const QString &message)
{
    // A whole line: the date with slashes, the time down to milliseconds, two spaces, then the
    // message taken literally.
    return QRegularExpression("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}  " +
                                  QRegularExpression::escape(message) + "$",
                              QRegularExpression::MultilineOption);
}


TEST_F(LogTest, ErrorIsOnDiskWhenWriteReturnsAfterEarlierInfo)
{
    FW_LOG_INFO("upload started");
    // The file is read right after the error without any wait, so the error and the earlier info
    // line must both already be on disk.
    FW_LOG_ERROR("Failed to read landing page file: gone");
    const QString log = newestLog();
    EXPECT_TRUE(log.contains(stampedLine("upload started"))) << log.toStdString();
    EXPECT_TRUE(log.contains(stampedLine("Failed to read landing page file: gone"))) << log.toStdString();
    EXPECT_LT(log.indexOf("upload started"), log.indexOf("Failed to read"));
}

TEST_F(LogTest, InfoReachesTheFileWithoutAnError)
{
    FW_LOG_WARNING("only a warning");
    // A warning alone may reach the file later, so this polls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return newestLog().contains(stampedLine("only a warning")); }, 5000));
}

TEST_F(LogTest, RollsEveryIntervalAndKeepsFourFiles)
{
    // Traced: one second before rollingSeconds there is still one file, and at exactly
    // rollingSeconds a second appears. From 3 * rollingSeconds + 10 onward the count stays at
    // four, so the oldest files are removed.
    const struct
    {
        qint64 secondsAfterStart;
        int files;
    } steps[] = {
        {0, 1},
        {rollingSeconds - 1, 1},
        {rollingSeconds, 2},
        {2 * rollingSeconds + 5, 3},
        {3 * rollingSeconds + 10, 4},
        {4 * rollingSeconds + 20, 4},
        {9 * rollingSeconds, 4},
    };
    const QDateTime start = m_now;
    for (const auto &step : steps) {
        m_now = start.addSecs(step.secondsAfterStart);
        const QString message = QString("at %1").arg(step.secondsAfterStart);
        FW_LOG_ERROR(message);
        EXPECT_EQ(logFiles().size(), step.files) << step.secondsAfterStart;
        // Every message lands at the end of the newest file.
        EXPECT_TRUE(newestLog().endsWith(message + "\n")) << step.secondsAfterStart;
    }
}

TEST_F(LogTest, RestartWithinTheIntervalContinuesTheNewestFile)
{
    FW_LOG_ERROR("before restart");
    // Half an interval after the first line, the restart continues the same file.
    m_now = m_now.addSecs(rollingSeconds / 2);
    Log::setUp(m_folder.path());
    FW_LOG_ERROR("after restart");
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(newestLog().contains(stampedLine("before restart")));
    EXPECT_TRUE(newestLog().contains(stampedLine("after restart")));

    // A full interval has now passed since the first file began, so the next line opens a second
    // file.
    m_now = m_now.addSecs(rollingSeconds / 2);
    Log::setUp(m_folder.path());
    FW_LOG_ERROR("a week later");
    EXPECT_EQ(logFiles().size(), 2);
}

}  // namespace
