/*
 * Starts or finishes the SHA-256 of a file on a FileDigestThread and turns the digest into hex.
 */
#include "upload/items/ItemHash.h"

ItemHash ItemHash::start(const QString &path)
{
    return ItemHash(FileDigestThread::start(Crypto::Algorithm::Sha256, path));
}

ItemHash ItemHash::now(const QString &path)
{
    return ItemHash(FileDigestThread::now(Crypto::Algorithm::Sha256, path));
}

QString ItemHash::result() const
{
    const std::optional<QByteArray> digest = m_digest.result();
    // A missing digest gives an empty string.
    return digest ? QString::fromLatin1(digest->toHex()) : QString();
}
