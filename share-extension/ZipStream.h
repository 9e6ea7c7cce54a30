#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <thread>

struct archive;

// A zip archive of files and folders (deflate at zip's usual level 6, each entry's sizes after its data), made on a
// thread of its own while it is read: it never exists whole, on disk or in memory. Entries and names as ZipWriter
// stores them (platform/files/ArchiveItems). The writer waits while the reader has not taken what it wrote.
class ZipStream
{
public:
    ZipStream(QStringList items, QString root);
    // Stops the writer if it still runs.
    ~ZipStream();
    ZipStream(const ZipStream &) = delete;
    ZipStream &operator=(const ZipStream &) = delete;

    // The archive's next bytes, as many as are ready (waiting for at least one); 0 at its end, -1 with the reason in
    // *error when it cannot be made.
    qint64 read(char *buffer, qint64 capacity, QString *error);

private:
    void write(const QStringList &items, const QString &root);
    QString addEntry(archive *zip, const QString &name, const QByteArray &path, const struct stat &status);
    QString addData(archive *zip, const QByteArray &path);

    int m_reading = -1;
    int m_writing = -1;
    std::mutex m_mutex;
    QString m_error;  // why the writer stopped early
    QByteArray m_fileBuffer;  // the writer's, for every file it reads
    std::thread m_writer;  // last: it starts once the sockets are made
};
