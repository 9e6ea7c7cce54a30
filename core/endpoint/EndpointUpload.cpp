#include "core/endpoint/EndpointUpload.h"

#include "core/endpoint/EndpointReply.h"
#include "core/endpoint/EndpointStrings.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// The server hands the body over in small pieces; written one by one they cost a third more time.
constexpr qsizetype writeSize = 256 * 1024;
// Pieces written but not yet signed; SHA-512 is slower than the loopback and the disk, so the signing sets the pace.
constexpr std::size_t signingDepth = 8;

}

std::unique_ptr<EndpointUpload> EndpointUpload::create(const QString &name, QVSignature::Headers headers,
                                                       QString givenSignature, QString sharedKey, HandOver handOver)
{
    const QString temporary = FileLocations::temporaryDirectory();
    if (temporary.isEmpty())
        return nullptr;
    // A folder of its own, so a name can never meet a file or link that is already there.
    QTemporaryDir folder(temporary + QStringLiteral("shared-XXXXXX"));
    if (!folder.isValid()) {
        FW_LOG_ERROR(QStringLiteral("Unable to save the shared file %1: %2").arg(name, folder.errorString()));
        return nullptr;
    }
    folder.setAutoRemove(false);
    std::unique_ptr<EndpointUpload> upload(new EndpointUpload(folder.path(), std::move(headers),
                                                              std::move(givenSignature), std::move(sharedKey),
                                                              std::move(handOver)));
    if (!upload->open(name))
        return nullptr;
    return upload;
}

EndpointUpload::EndpointUpload(QString folder, QVSignature::Headers headers, QString givenSignature, QString sharedKey,
                               HandOver handOver)
    : m_folder(std::move(folder)),
      m_headers(std::move(headers)),
      m_givenSignature(std::move(givenSignature)),
      m_signedInTrailer(m_givenSignature.isEmpty()),
      m_sharedKey(std::move(sharedKey)),
      m_handOver(std::move(handOver)),
      m_signing([this](const QByteArray &piece) { m_signature.add(piece.constData(), piece.size()); }, signingDepth)
{
}

EndpointUpload::~EndpointUpload()
{
    if (!m_handedOver)
        remove();
}

bool EndpointUpload::open(const QString &name)
{
    m_name = name;
    // Longer than the name, so never the same: under its own name only once the signature holds.
    m_file.setFileName(QDir(m_folder).filePath(QStringLiteral(".%1.part").arg(name)));
    // Unbuffered: the pieces are gathered here into writes of a size the disk takes quickly.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_pending.reserve(writeSize);
        return true;
    }
    logFailure();
    return false;
}

bool EndpointUpload::receive(const char *data, size_t size)
{
    const qint64 length = static_cast<qint64>(size);
    if (m_received + length > maximumSize) {
        FW_LOG_ERROR(QStringLiteral("Refusing the shared file %1: it is larger than %2 bytes")
                         .arg(m_file.fileName())
                         .arg(maximumSize));
        return false;
    }
    // Written before a piece would take the buffer past its room: a larger buffer would be a new allocation.
    if (m_pending.size() + length > writeSize && !m_pending.isEmpty() && !writePending())
        return false;
    m_pending.append(data, length);
    m_received += length;
    return true;
}

bool EndpointUpload::writePending()
{
    const bool written = m_file.write(m_pending) == m_pending.size();
    if (!written)
        logFailure();
    // The buffers of a body are reused for its life: the tray program has the allocator map each one of this size
    // afresh and unmap it once freed, faulting in every page of each again.
    m_signing.add(std::exchange(m_pending, m_signing.spare()));
    m_pending.reserve(writeSize);
    return written;
}

LoopbackHttpServer::Reply EndpointUpload::finish(const QMap<QByteArray, QByteArray> &trailers)
{
    const bool written = writePending();
    m_file.close();
    m_signing.drain();
    readTrailers(trailers);
    // Gone before the refusal goes out.
    if (!written || !accepted() || !moveIntoPlace()) {
        remove();
        return EndpointReply::success(false);
    }
    m_handedOver = true;
    m_handOver(m_file.fileName());
    return EndpointReply::success(true);
}

// A request signed in its header fields is judged by them alone.
void EndpointUpload::readTrailers(const QMap<QByteArray, QByteArray> &trailers)
{
    if (!m_signedInTrailer)
        return;
    m_givenSignature = QString::fromUtf8(trailers.value(EndpointStrings::signatureHeader.toLower().toLatin1()));
    const QByteArray endStamp = EndpointStrings::timestampHeader.toLower().toLatin1();
    if (trailers.contains(endStamp))
        m_headers.insert(EndpointStrings::timestampHeader, QString::fromUtf8(trailers.value(endStamp)));
}

bool EndpointUpload::accepted()
{
    const QString expected = m_signature.signature(m_headers, m_sharedKey);
    return m_received > 0 && QVSignature::matches(expected, m_givenSignature)
        && QVSignature::isFresh(m_headers.value(EndpointStrings::timestampHeader), Clock::now());
}

bool EndpointUpload::moveIntoPlace()
{
    if (m_file.rename(QDir(m_folder).filePath(m_name)))
        return true;
    logFailure();
    return false;
}

void EndpointUpload::remove()
{
    m_file.close();
    QDir(m_folder).removeRecursively();
}

void EndpointUpload::logFailure() const
{
    FW_LOG_ERROR(QStringLiteral("Unable to save the shared file %1: %2").arg(m_file.fileName(), m_file.errorString()));
}
