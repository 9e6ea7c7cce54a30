/*
 * Writes spdlog messages to one file per time interval, each file named by the UTC time it began.
 * The constructor continues the newest file while its interval lasts; sink_it_ rolls over once the
 * interval since m_startedAt has passed. Each new file prunes the oldest ones beyond maxFiles. The
 * name serves as both start record and sort key.
 */
#include "platform/base/IntervalRollingFileSink.h"

#include "platform/base/Clock.h"

#include <QDir>
#include <QFile>

namespace {

// Fixed width, so names sort by time. UTC, so every stamp exists once (no daylight-saving gaps or repeats).
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH-mm-ss-zzz");
const QString dateTimeSeparator = QStringLiteral("--");
const QString extension = QStringLiteral(".log");

}

IntervalRollingFileSink::IntervalRollingFileSink(const QString &folder, const QString &baseName,
                                                 std::chrono::seconds interval, int maxFiles)
    : m_folder(folder)
    , m_baseName(baseName)
    , m_interval(interval)
    , m_maxFiles(maxFiles)
{
    QDir().mkpath(m_folder);
    const QDateTime now = Clock::now();
    const QStringList existing = logFilesOldestFirst();
    // Example: with an interval of 3600 s and the newest file started at 10:00 UTC, a restart at
    // 10:20 continues that file, while a restart at 11:00 starts a new one.
    if (!existing.isEmpty() && startOf(existing.last()).addSecs(m_interval.count()) > now) {
        // Taken from the name rather than from now, so the interval keeps counting from the file's
        // real start.
        m_startedAt = startOf(existing.last());
        // file_helper opens for appending by default, so the earlier lines stay.
        m_file.open(QFile::encodeName(QDir(m_folder).filePath(existing.last())).toStdString());
        return;
    }
    startNewFile(now);
}

void IntervalRollingFileSink::sink_it_(const spdlog::details::log_msg &message)
{
    const QDateTime now = Clock::now();
    // base_sink calls this under its mutex, so the check and the roll-over need no lock of their
    // own.
    if (now >= m_startedAt.addSecs(m_interval.count()))
        startNewFile(now);
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    m_file.write(formatted);
}

void IntervalRollingFileSink::flush_()
{
    m_file.flush();
}

void IntervalRollingFileSink::startNewFile(const QDateTime &now)
{
    const QDateTime utc = now.toUTC();
    const QString name = m_baseName + QLatin1Char(' ') + utc.date().toString(dateFormat) + dateTimeSeparator +
                         utc.time().toString(timeFormat) + extension;
    m_file.open(QFile::encodeName(QDir(m_folder).filePath(name)).toStdString());
    m_startedAt = now;
    // Runs after the open, so the new file counts. With maxFiles 4 and five files found, only the
    // first and oldest is deleted.
    removeOldFiles();
}

void IntervalRollingFileSink::removeOldFiles()
{
    const QStringList files = logFilesOldestFirst();
    for (qsizetype i = 0; i < files.size() - m_maxFiles; ++i)
        QFile::remove(QDir(m_folder).filePath(files[i]));
}

QStringList IntervalRollingFileSink::logFilesOldestFirst() const
{
    QStringList files;
    const QStringList candidates =
        QDir(m_folder).entryList({m_baseName + QStringLiteral(" *") + extension}, QDir::Files, QDir::Name);
    for (const QString &name : candidates) {
        // Files that match the pattern but have no parseable stamp are neither continued nor
        // deleted.
        if (startOf(name).isValid())
            files << name;
    }
    return files;
}

QDateTime IntervalRollingFileSink::startOf(const QString &fileName) const
{
    // Skips the base name and the space; for base "App", the stamp begins at index 4.
    const qsizetype stampStart = m_baseName.size() + 1;
    const QString stamp = fileName.mid(stampStart, fileName.size() - stampStart - extension.size());
    const QDate date = QDate::fromString(stamp.section(dateTimeSeparator, 0, 0), dateFormat);
    const QTime time = QTime::fromString(stamp.section(dateTimeSeparator, 1), timeFormat);
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}
