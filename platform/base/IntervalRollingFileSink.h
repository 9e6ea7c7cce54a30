#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <mutex>

// Log files "<base name> <UTC start>.log" in one folder: a new file once the current one is older than the
// interval (by Clock), at most maxFiles kept. A file younger than the interval is continued after a restart.
class IntervalRollingFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // Throws spdlog::spdlog_ex when the file cannot be opened.
    IntervalRollingFileSink(const QString &folder, const QString &baseName, std::chrono::seconds interval,
                            int maxFiles);

protected:
    void sink_it_(const spdlog::details::log_msg &message) override;
    void flush_() override;

private:
    void startNewFile(const QDateTime &now);
    void removeOldFiles();
    QStringList logFilesOldestFirst() const;
    QDateTime startOf(const QString &fileName) const;

    QString m_folder;
    QString m_baseName;
    std::chrono::seconds m_interval;
    int m_maxFiles;
    spdlog::details::file_helper m_file;
    QDateTime m_startedAt;
};
