/*
 * Feeds libzip entries that are deflated already. source wraps each file in a File state and a
 * callback source, and call passes libzip's commands on to open, read and close. One z_stream and
 * one input buffer serve whichever file is open. open resets the stream and the counters, and read
 * fills libzip's buffer from the file through deflate while it keeps the CRC-32 and the
 * uncompressed size, which stat reports in full once the stream has ended.
 */
#include "platform/files/ZipDeflater.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr int compressionLevel = 6;
// zlib's default, as `zip` uses it; 9 would zero twice the hash table for every file.
constexpr int memoryLevel = 8;
constexpr qsizetype inputSize = 128 * 1024;

}

// State of one entry, owned by its zip source and deleted on ZIP_SOURCE_FREE; crc and size count
// the uncompressed bytes read so far.
struct ZipDeflater::File
{
    ZipDeflater *deflater = nullptr;
    QByteArray path;
    struct stat status{};
    int descriptor = -1;
    bool inputEnded = false;
    bool streamEnded = false;
    uLong crc = 0;
    quint64 size = 0;
    zip_error_t error{};
};

ZipDeflater::ZipDeflater() : m_input(inputSize, Qt::Uninitialized)
{
    // Raw deflate: the zip entry carries no zlib header.
    m_ready = deflateInit2(&m_stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZipDeflater::~ZipDeflater()
{
    if (m_ready)
        deflateEnd(&m_stream);
}

zip_source_t *ZipDeflater::source(zip_t *archive, const QByteArray &path, const struct stat &status)
{
    if (!m_ready)
        return nullptr;
    // Aggregate initialisation sets deflater, path and status; the other members keep their
    // defaults.
    auto *file = new File{this, path, status};
    zip_error_init(&file->error);
    zip_source_t *source = zip_source_function(archive, &ZipDeflater::call, file);
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
    }
    return source;
}

zip_int64_t ZipDeflater::call(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    File &file = *static_cast<File *>(state);
    ZipDeflater &deflater = *file.deflater;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return deflater.open(file);
    case ZIP_SOURCE_READ:
        return deflater.read(file, static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE:
        deflater.close(file);
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &file.error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        // Deflate tells libzip the data is compressed already; the size decides whether the entry needs Zip64.
        stat->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        stat->comp_method = ZIP_CM_DEFLATE;
        // Until the file has been deflated the size comes from the status the caller gave; after
        // that it is the count of bytes actually read.
        stat->size = file.streamEnded ? file.size : static_cast<quint64>(file.status.st_size);
        stat->mtime = file.status.st_mtime;
        if (file.streamEnded) {
            stat->valid |= ZIP_STAT_CRC;
            stat->crc = static_cast<zip_uint32_t>(file.crc);
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file.error, data, length);
    case ZIP_SOURCE_FREE:
        deflater.close(file);
        zip_error_fini(&file.error);
        delete &file;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Open, read, close, stat, error and free.
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        zip_error_set(&file.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

qint64 ZipDeflater::open(File &file)
{
    file.descriptor = ::open(file.path.constData(), O_RDONLY | O_CLOEXEC);
    if (file.descriptor < 0) {
        zip_error_set(&file.error, ZIP_ER_OPEN, errno);
        return -1;
    }
    // Reset on every open, so a source opened again starts its count and CRC from zero; avail_in
    // is cleared so that no bytes left over from the previous file go into this one.
    file.inputEnded = file.streamEnded = false;
    file.crc = crc32(0, nullptr, 0);
    file.size = 0;
    m_stream.avail_in = 0;
    if (deflateReset(&m_stream) != Z_OK) {
        zip_error_set(&file.error, ZIP_ER_ZLIB, 0);
        return -1;
    }
    return 0;
}

qint64 ZipDeflater::read(File &file, char *data, quint64 length)
{
    m_stream.next_out = reinterpret_cast<Bytef *>(data);
    // avail_out is a uInt, so a larger request is capped at UINT_MAX and libzip gets fewer bytes
    // than it asked for.
    m_stream.avail_out = static_cast<uInt>(qMin<quint64>(length, UINT_MAX));
    const uInt wanted = m_stream.avail_out;
    while (m_stream.avail_out > 0 && !file.streamEnded) {
        if (m_stream.avail_in == 0 && !file.inputEnded) {
            const ssize_t count = ::read(file.descriptor, m_input.data(), static_cast<size_t>(m_input.size()));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                zip_error_set(&file.error, ZIP_ER_READ, errno);
                return -1;
            }
            // A read of 0 bytes marks the end of input; from then on deflate is called with
            // Z_FINISH until it returns Z_STREAM_END.
            file.inputEnded = count == 0;
            file.crc = crc32(file.crc, reinterpret_cast<const Bytef *>(m_input.constData()), static_cast<uInt>(count));
            file.size += static_cast<quint64>(count);
            m_stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
            m_stream.avail_in = static_cast<uInt>(count);
        }
        const int result = deflate(&m_stream, file.inputEnded ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            file.streamEnded = true;
        else if (result != Z_OK && result != Z_BUF_ERROR) {
            zip_error_set(&file.error, ZIP_ER_ZLIB, result);
            return -1;
        }
    }
    // The number of bytes written into data; 0 once the stream has ended tells libzip the entry's
    // data is done.
    return wanted - m_stream.avail_out;
}

void ZipDeflater::close(File &file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
}
