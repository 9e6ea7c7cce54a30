#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

// Files for one archive, deflated (level 6) through one zlib stream that is reset between them: setting up a fresh
// compressor per file (what libzip does) costs more than compressing a small file. libzip takes each file's data as
// already compressed and only writes it. Entries are written one after another when the archive closes, so one
// stream serves them all; the deflater must outlive the archive's sources.
class ZipDeflater
{
public:
    ZipDeflater();
    ~ZipDeflater();
    ZipDeflater(const ZipDeflater &) = delete;
    ZipDeflater &operator=(const ZipDeflater &) = delete;

    // A source for the regular file at path with the status lstat or stat gave; nullptr when it cannot be made.
    zip_source_t *source(zip_t *archive, const QByteArray &path, const struct stat &status);

private:
    struct File;
    static zip_int64_t call(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command);
    qint64 open(File &file);
    qint64 read(File &file, char *data, quint64 length);
    void close(File &file);

    z_stream m_stream{};
    bool m_ready = false;
    QByteArray m_input;
};
