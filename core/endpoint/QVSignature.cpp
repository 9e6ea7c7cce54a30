/*
 * Signs the endpoint's requests and checks them. A QVSignature object feeds the body into a
 * SHA-512 digest in pieces; signature() then appends the header values and the shared key and
 * returns Base64. matches() compares a received signature with the expected one, and isFresh()
 * bounds the time stamp's age. The shared key is a user setting that createSharedKey() makes once.
 */
#include "core/endpoint/QVSignature.h"

#include "core/CoreSettings.h"
#include "core/endpoint/EndpointStrings.h"
#include "platform/security/Crypto.h"
#include "platform/plist/UserDefaults.h"

#include <openssl/crypto.h>

#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in Unix time.
constexpr qint64 referenceDateMSecs = 978307200000;
// Seconds a time stamp stays fresh past the moment it names; isFresh adds this to the parsed time
// stamp.
constexpr double signatureLifetime = 120.0;
// 62 possible characters each: about 137 bits.
constexpr int sharedKeyLength = 23;

}

void QVSignature::add(const char *data, qsizetype size)
{
    m_digest.add(data, size);
}

QString QVSignature::signature(const Headers &headers, const QString &sharedKey)
{
    // The values are joined with no separators, in exactly this order, so the sender must join
    // them the same way.
    m_digest.add((headers.value(EndpointStrings::filenameHeader) + headers.value(EndpointStrings::connectionHeader)
                  + headers.value(EndpointStrings::timestampHeader) + sharedKey)
                     .toUtf8());
    return QString::fromLatin1(m_digest.result().toBase64());
}

QString QVSignature::signatureOf(const QByteArray &body, const Headers &headers, const QString &sharedKey)
{
    QVSignature signature;
    signature.add(body.constData(), body.size());
    return signature.signature(headers, sharedKey);
}

bool QVSignature::matches(const QString &expected, const QString &given)
{
    const QByteArray a = expected.toUtf8();
    const QByteArray b = given.toUtf8();
    // The sizes are compared first because CRYPTO_memcmp reads that many bytes of both. An empty
    // given signature never matches.
    return !b.isEmpty() && a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QString QVSignature::sharedKey(const UserDefaults &defaults)
{
    return defaults.string(CoreSettings::localEndpointSharedKey.key);
}

QString QVSignature::createSharedKey(UserDefaults &defaults)
{
    defaults.update(CoreSettings::localEndpointSharedKey.key, [](const QVariant &current) {
        // update decides inside one call, so a key that is already present is returned unchanged
        // rather than replaced.
        return current.toString().isEmpty() ? QVariant(Crypto::randomString(sharedKeyLength)) : current;
    });
    defaults.synchronize();
    return sharedKey(defaults);
}

double QVSignature::secondsSinceReferenceDate(const QDateTime &time)
{
    // Example: 2001-01-01 00:00:01.500 UTC gives 1.5; earlier times give negative numbers.
    return static_cast<double>(time.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

QString QVSignature::timestamp(const QDateTime &time)
{
    // QString::number never uses the locale's decimal comma, unlike printf under LC_NUMERIC=de_DE.
    return QString::number(secondsSinceReferenceDate(time), 'f', 6);
}

double QVSignature::parseTimestamp(const QString &text)
{
    bool ok = false;
    // QString::toDouble reads the C locale's form only, "inf" and "nan" included.
    const double value = text.toDouble(&ok);
    // A rejected value becomes 0, the reference date itself, which isFresh then treats as long
    // expired.
    return ok && std::isfinite(value) ? value : 0.0;
}

bool QVSignature::isFresh(const QString &timestamp, const QDateTime &now)
{
    // Example: with now at 1000.0, a time stamp of 880.0 is fresh (1000 <= 880 + 120) and 879.9 is
    // not.
    return secondsSinceReferenceDate(now) <= parseTimestamp(timestamp) + signatureLifetime;
}
