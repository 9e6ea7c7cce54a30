#include "platform/security/Crypto.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>

namespace {

// Large enough that system calls cost little, small enough to stay in the processor's cache.
constexpr qint64 fileChunkSize = 256 * 1024;
constexpr int aesKeyLength = 32;
constexpr int aesIvLength = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_MD *messageDigest(Crypto::Algorithm algorithm)
{
    switch (algorithm) {
    case Crypto::Algorithm::Md5:
        return EVP_md5();
    case Crypto::Algorithm::Sha1:
        return EVP_sha1();
    case Crypto::Algorithm::Sha256:
        return EVP_sha256();
    case Crypto::Algorithm::Sha384:
        return EVP_sha384();
    case Crypto::Algorithm::Sha512:
        return EVP_sha512();
    }
    return nullptr;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

std::optional<QByteArray> aes256Cbc(bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &input)
{
    if (key.size() != aesKeyLength || iv.size() != aesIvLength)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytes(key), bytes(iv), encrypt ? 1 : 0) != 1)
        return std::nullopt;

    QByteArray output(input.size() + EVP_CIPHER_CTX_block_size(context.get()), Qt::Uninitialized);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), bytes(output), &written, bytes(input), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    int finalWritten = 0;
    // Fails on a wrong key or damaged data, because the PKCS#7 padding does not check out.
    if (EVP_CipherFinal_ex(context.get(), bytes(output) + written, &finalWritten) != 1)
        return std::nullopt;
    output.truncate(written + finalWritten);
    return output;
}

}

QByteArray Crypto::digest(Algorithm algorithm, const QByteArray &data)
{
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), bytes(result), &length, messageDigest(algorithm),
               nullptr);
    result.truncate(static_cast<int>(length));
    return result;
}

Crypto::Digest::Digest(Algorithm algorithm) : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    if (m_context && EVP_DigestInit_ex(m_context.get(), messageDigest(algorithm), nullptr) != 1)
        m_context.reset();
}

Crypto::Digest::~Digest() = default;

void Crypto::Digest::add(const char *data, qsizetype size)
{
    if (m_context && EVP_DigestUpdate(m_context.get(), data, static_cast<size_t>(size)) != 1)
        m_context.reset();
}

void Crypto::Digest::add(const QByteArray &data)
{
    add(data.constData(), data.size());
}

QByteArray Crypto::Digest::result()
{
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (!m_context || EVP_DigestFinal_ex(m_context.get(), bytes(result), &length) != 1)
        return {};
    m_context.reset();
    result.truncate(static_cast<int>(length));
    return result;
}

// One buffer that stays in the processor's cache: the digest reads it from there right after the kernel wrote it.
std::optional<QByteArray> Crypto::fileDigest(Algorithm algorithm, const QString &path, const std::atomic_bool *stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    posix_fadvise(file.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Digest digest(algorithm);
    // A small file takes a buffer of its size (and a byte to find its end), not a whole chunk mapped for it.
    QByteArray buffer(std::min(fileChunkSize, std::max<qint64>(file.size(), 0) + 1), Qt::Uninitialized);
    qint64 read = 0;
    while ((read = file.read(buffer.data(), buffer.size())) > 0 && !(stop && stop->load()))
        digest.add(buffer.constData(), read);
    if (read != 0)
        return std::nullopt;
    QByteArray result = digest.result();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

QByteArray Crypto::hmac(Algorithm algorithm, const QByteArray &key, const QByteArray &data)
{
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    HMAC(messageDigest(algorithm), key.constData(), static_cast<int>(key.size()), bytes(data),
         static_cast<size_t>(data.size()), bytes(result), &length);
    result.truncate(static_cast<int>(length));
    return result;
}

std::optional<QByteArray> Crypto::aes256CbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain)
{
    return aes256Cbc(true, key, iv, plain);
}

std::optional<QByteArray> Crypto::aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv,
                                                   const QByteArray &cipher)
{
    return aes256Cbc(false, key, iv, cipher);
}

quint32 Crypto::randomUInt32()
{
    quint32 value = 0;
    const QByteArray random = randomBytes(sizeof value);
    std::memcpy(&value, random.constData(), sizeof value);
    return value;
}

QString Crypto::randomString(int length, QStringView alphabet)
{
    QString result;
    result.reserve(qMax(length, 0));
    // One read of the generator for the whole name: a queue of small files asks for several names a file.
    const QByteArray random = randomBytes(qMax(length, 0) * int(sizeof(quint32)));
    for (int i = 0; i < length; ++i) {
        quint32 value = 0;
        std::memcpy(&value, random.constData() + i * sizeof value, sizeof value);
        result.append(alphabet.at(value % alphabet.size()));
    }
    return result;
}

QByteArray Crypto::randomBytes(int count)
{
    QByteArray random(qMax(count, 0), Qt::Uninitialized);
    // The kernel's generator answers at once; OpenSSL's first reads its configuration and seeds a generator of its
    // own. Names and keys must never come from a weak source, so a failure stops the program.
    for (qsizetype filled = 0; filled < random.size();) {
        const ssize_t got = getrandom(random.data() + filled, size_t(random.size() - filled), 0);
        if (got < 0 && errno != EINTR)
            qFatal("The system's random number generator failed");
        filled += qMax<ssize_t>(got, 0);
    }
    return random;
}
