#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <optional>

struct evp_md_ctx_st;

// Digests, HMAC and AES over OpenSSL's EVP interface; random numbers from the kernel.
class Crypto
{
public:
    enum class Algorithm { Md5, Sha1, Sha256, Sha384, Sha512 };

    // A digest over data that arrives in pieces, so that a large input never has to be held whole.
    class Digest
    {
    public:
        explicit Digest(Algorithm algorithm);
        ~Digest();
        Digest(const Digest &) = delete;
        Digest &operator=(const Digest &) = delete;

        void add(const char *data, qsizetype size);
        void add(const QByteArray &data);
        // Empty when the digest failed; nothing can be added afterwards.
        QByteArray result();

    private:
        std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st *)> m_context;
    };

    static QByteArray digest(Algorithm algorithm, const QByteArray &data);
    // Streams the file; nullopt when it cannot be read, or when stop turned true before the end.
    static std::optional<QByteArray> fileDigest(Algorithm algorithm, const QString &path,
                                                const std::atomic_bool *stop = nullptr);
    static QByteArray hmac(Algorithm algorithm, const QByteArray &key, const QByteArray &data);

    // AES-256-CBC with PKCS#7 padding; key 32 bytes, iv 16 bytes. nullopt on bad key, iv, padding or data.
    static std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain);
    static std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher);

    static constexpr QStringView lettersAndDigits = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // From the system's CSPRNG.
    static quint32 randomUInt32();
    static QByteArray randomBytes(int count);
    // Characters of the alphabet, each picked by a random number modulo its size; empty for a length of 0 or less.
    static QString randomString(int length, QStringView alphabet = lettersAndDigits);
};
