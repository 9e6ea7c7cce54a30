/*
 * Wraps StringKeyedAes so that text goes in and comes out as Base64 strings, and derives an
 * account's pass phrase from its credentials.
 */
#include "core/sync/SyncCipher.h"

#include "platform/security/Crypto.h"

SyncCipher::SyncCipher(const QString &passPhrase) : m_aes(passPhrase)
{
}

QString SyncCipher::encrypt(const QString &text) const
{
    // A failed encryption yields an empty string rather than an error.
    return QString::fromLatin1(m_aes.encrypt(text.toUtf8()).value_or(QByteArray()).toBase64());
}

std::optional<QString> SyncCipher::decrypt(const QString &base64) const
{
    const std::optional<QByteArray> plain = m_aes.decrypt(QByteArray::fromBase64(base64.toLatin1()));
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

QString SyncCipher::syncKey(const QString &email, const QString &password)
{
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha512, (email + password).toUtf8()).toBase64());
}
