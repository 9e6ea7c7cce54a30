/*
 * Derives the key and iv from a passphrase: of the 48-byte SHA-384 digest, the first 32 bytes
 * become the AES key and the next 16 the iv.
 */
#include "platform/security/StringKeyedAes.h"

#include "platform/security/Crypto.h"

StringKeyedAes::StringKeyedAes(const QString &secret)
{
    const QByteArray digest = Crypto::digest(Crypto::Algorithm::Sha384, secret.toUtf8());
    m_key = digest.left(32);
    m_iv = digest.mid(32, 16);
}

std::optional<QByteArray> StringKeyedAes::encrypt(const QByteArray &plain) const
{
    return Crypto::aes256CbcEncrypt(m_key, m_iv, plain);
}

std::optional<QByteArray> StringKeyedAes::decrypt(const QByteArray &cipher) const
{
    return Crypto::aes256CbcDecrypt(m_key, m_iv, cipher);
}
