#include "tests/core/endpoint/ReferenceSignature.h"

#include <QProcess>
#include <gtest/gtest.h>

QString referenceSignature(const QByteArray &body, const QString &filename, const QString &connection,
                           const QString &timestamp, const QString &key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha512"), QStringLiteral("-binary")});
    openssl.write(body + (filename + connection + timestamp + key).toUtf8());
    openssl.closeWriteChannel();
    EXPECT_TRUE(openssl.waitForFinished()) << "openssl is needed to check signatures";
    return QString::fromLatin1(openssl.readAllStandardOutput().toBase64());
}
