/*
 * Builds and checks the endpoint's request signatures, and converts times to and from the
 * seconds-since-2001 time stamps they carry.
 */
#include "core/QVSignature.h"

#include "core/EndpointStrings.h"
#include "platform/Crypto.h"
#include "platform/UserDefaults.h"

#include <openssl/crypto.h>

namespace {

// 2001-01-01 00:00:00 UTC in Unix time.
constexpr qint64 referenceDateMSecs = 978307200000;

}

QString QVSignature::signatureOf(const QByteArray &body, const Headers &headers, const QString &sharedKey)
{
    QByteArray buffer = body;
    // Joined in this fixed order with no separator, so both programs hash the same bytes.
    buffer += (headers.value(EndpointStrings::filenameHeader) + headers.value(EndpointStrings::connectionHeader)
               + headers.value(EndpointStrings::timestampHeader))
                  .toUtf8();
    buffer += sharedKey.toUtf8();
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha512, buffer).toBase64());
}

bool QVSignature::matches(const QString &expected, const QString &given)
{
    const QByteArray a = expected.toUtf8();
    const QByteArray b = given.toUtf8();
    // An empty given signature never matches; differing lengths return before the constant-time
    // compare, which needs equal sizes.
    return !b.isEmpty() && a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QString QVSignature::sharedKey(const UserDefaults &defaults)
{
    const QString configured = defaults.string(EndpointStrings::sharedKeySetting);
    return configured.isEmpty() ? EndpointStrings::defaultSharedKey : configured;
}

double QVSignature::secondsSinceReferenceDate(const QDateTime &time)
{
    // Example: 2001-01-02 00:00:00 UTC is 86400000 ms past the reference, giving 86400.0; earlier
    // times are negative.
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
    // QString::toDouble reads the C locale's form only.
    const double value = text.toDouble(&ok);
    // The fallback 0 means the reference date itself, which the endpoint's age check refuses as
    // too old.
    return ok ? value : 0.0;
}
