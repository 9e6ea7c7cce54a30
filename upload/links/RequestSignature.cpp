/*
 * Builds the product service signature: the hex MD5 of the request-key setting followed by a Unix
 * time stamp in seconds.
 */
#include "upload/links/RequestSignature.h"

#include "core/SecureDefaults.h"
#include "platform/security/Crypto.h"
#include "upload/UploadSettings.h"

QString RequestSignature::md5(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Bytes after a zero byte are dropped, so "a\0b" hashes the same as "a".
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Md5, bytes).toHex());
}

QString RequestSignature::requestKey()
{
    return SecureDefaults::shared().value(UploadSettings::productRequestKey);
}

QString RequestSignature::timestamp(const QDateTime &moment)
{
    return QString::number(moment.toSecsSinceEpoch());
}

QString RequestSignature::signature(const QString &timestamp)
{
    return md5(requestKey() + timestamp);
}
