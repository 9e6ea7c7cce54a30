#pragma once

#include <QString>
#include <QVariantMap>

// A connection's secret from the keychain, or why the keychain could not be asked.
struct ConnectorSecret
{
    QString value;
    QString keychainError;

    static ConnectorSecret read(const QVariantMap &connection, const QString &kind);
    static inline const QString unavailableText =
        QStringLiteral("Unable to read the connection's secret key from the keyring.");
};
