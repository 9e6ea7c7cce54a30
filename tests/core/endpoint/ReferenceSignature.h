#pragma once

#include <QByteArray>
#include <QString>

// The endpoint's request signature as the openssl tool computes it, so tests do not check the code against itself.
// Empty, with the test failed, when openssl did not give it.
QString referenceSignature(const QByteArray &body, const QString &filename, const QString &connection,
                           const QString &timestamp, const QString &key);
