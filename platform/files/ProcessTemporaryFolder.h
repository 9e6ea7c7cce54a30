#pragma once

#include <QString>

// A temporary folder of this process alone: <system temporary folder>/<prefix>-run-XXXXXX, 0700, removed with the
// object. The process holds a lock on it for as long as it runs, so a later start can tell the folders of ended
// processes (a crash or SIGTERM leaves them behind) from those of running ones, and removes them.
class ProcessTemporaryFolder
{
public:
    explicit ProcessTemporaryFolder(const QString &prefix);
    ~ProcessTemporaryFolder();
    ProcessTemporaryFolder(const ProcessTemporaryFolder &) = delete;
    ProcessTemporaryFolder &operator=(const ProcessTemporaryFolder &) = delete;

    // With a trailing "/"; empty when the folder could not be made.
    QString path() const;
    QString errorString() const;

private:
    static void removeLeftovers(const QString &prefix);
    bool create(const QString &prefix);

    QString m_path;
    QString m_error;
    int m_lock = -1;
};
