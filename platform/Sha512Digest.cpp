/*
 * Computes SHA-512 incrementally through OpenSSL's EVP interface. The constructor starts the
 * context, add() feeds it, and result() finalizes it.
 */
#include "platform/Sha512Digest.h"

#include <openssl/evp.h>

Sha512Digest::Sha512Digest() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    EVP_DigestInit_ex(m_context.get(), EVP_sha512(), nullptr);
}

Sha512Digest::~Sha512Digest() = default;

void Sha512Digest::add(const char *data, qsizetype size)
{
    EVP_DigestUpdate(m_context.get(), data, static_cast<size_t>(size));
}

void Sha512Digest::add(const QByteArray &data)
{
    add(data.constData(), data.size());
}

QByteArray Sha512Digest::result()
{
    // Sized for the largest digest OpenSSL supports, then cut to the length it reports, which is
    // 64 bytes here.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.truncate(static_cast<qsizetype>(length));
    return digest;
}
