/*
 * Builds an account shared access signature. It joins the string-to-sign fields with newlines,
 * signs them with HMAC-SHA256 using the base64-decoded account key, and formats the query. The
 * signed fields must equal the query's sv, sp, ss, srt, se and spr values, or the emulator rejects
 * the signature.
 */
#include "tests/connectors/AzureSas.h"

#include "platform/security/Crypto.h"

#include <QUrl>

QString AzureSas::accountSas(const QString &account, const QString &base64Key, const QDateTime &expiry)
{
    const QString version = QStringLiteral("2021-08-06");
    const QString permissions = QStringLiteral("rwdlac");
    // The same UTC ISO text is signed and sent, so the two cannot differ.
    const QString expiryText = expiry.toUTC().toString(Qt::ISODate);
    // Account name, permissions, services, resource types, start, expiry, IP range, protocol, version, scope.
    const QString toSign = QStringList{
        account,
        permissions,
        QStringLiteral("b"),
        QStringLiteral("sco"),
        {},
        expiryText,
        {},
        QStringLiteral("https"),
        version,
        {},
        {}}.join(QLatin1Char('\n'));
    const QByteArray signature =
        Crypto::hmac(Crypto::Algorithm::Sha256, QByteArray::fromBase64(base64Key.toLatin1()), toSign.toUtf8())
            .toBase64();
    // The expiry and the signature are percent-encoded because ISO time contains ':' and base64
    // may contain '+', '/' and '='.
    return QStringLiteral("?sv=%1&ss=b&srt=sco&sp=%2&se=%3&spr=https&sig=%4")
        .arg(version, permissions, QString::fromLatin1(QUrl::toPercentEncoding(expiryText)),
             QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(signature))));
}
