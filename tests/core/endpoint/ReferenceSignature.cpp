/*
 * Computes a reference signature with the openssl tool: it pipes the body, then the UTF-8 of
 * filename, connection, timestamp and key, into a SHA-512 digest and returns the raw digest in
 * Base64.
 */
#include "tests/core/endpoint/ReferenceSignature.h"

#include <QProcess>
#include <gtest/gtest.h>

QString referenceSignature(const QByteArray &body, const QString &filename, const QString &connection,
                           const QString &timestamp, const QString &key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha512"), QStringLiteral("-binary")});
    // The digest covers exactly this order of bytes, so reordering or re-encoding the four strings
    // would change every signature.
    openssl.write(body + (filename + connection + timestamp + key).toUtf8());
    openssl.closeWriteChannel();
    // A large body takes openssl long on a busy machine: only its end tells.
    if (!openssl.waitForFinished(-1) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl is needed to check signatures: " << openssl.errorString().toStdString();
        return {};
    }
    return QString::fromLatin1(openssl.readAllStandardOutput().toBase64());
}
