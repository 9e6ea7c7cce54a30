/*
 * Signs requests with the MD5 hex of the request key followed by a Unix-seconds timestamp. The key
 * comes from user defaults, with a built-in fallback when the setting is absent.
 */
#include "upload/RequestSignature.h"

#include "platform/security/Crypto.h"
#include "platform/plist/UserDefaults.h"

namespace {

const QString defaultRequestKey = QStringLiteral("6f1c2e4a-9b3d-4c7e-8a15-2d9f0b7e3c61");

}

QString RequestSignature::md5(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // The bytes are cut at the first NUL, so any text after an embedded NUL plays no part in the
    // digest.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Md5, bytes).toHex());
}

QString RequestSignature::requestKey()
{
    return UserDefaults::standard().string(requestKeySetting, defaultRequestKey);
}

QString RequestSignature::timestamp(const QDateTime &moment)
{
    // Whole seconds since the epoch, so a moment 1.5 s after it gives "1".
    return QString::number(moment.toSecsSinceEpoch());
}

QString RequestSignature::signature(const QString &timestamp)
{
    // The key comes first and the timestamp second, with no separator between them.
    return md5(requestKey() + timestamp);
}
