#pragma once

#include "platform/StringKeyedAes.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

class UserDefaults;

// Settings stored encrypted in the user defaults: a keyed archive {"storedObject": value},
// AES-256-CBC with PKCS#7 under a key and IV taken from SHA-384 of the process-wide secret.
// Safe from any thread.
class SecureDefaults
{
public:
    static SecureDefaults &shared();
    explicit SecureDefaults(UserDefaults &defaults);

    // The secret every installation has used; it must stay unchanged, or earlier settings can no longer be read.
    static QString defaultSecret();
    // The plain user default "settingsSecret" when set, else the default secret.
    static QString configuredSecret(UserDefaults &defaults);

    // Until a secret is set, every encrypted read yields nil and every write is refused.
    void setSecret(const QString &secret);

    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);

    QVariant objectForKey(const QString &key) const;  // invalid (nil) when absent or unreadable
    // The value a stored form of the setting key holds; invalid when it does not decrypt with the secret.
    QVariant decrypt(const QVariant &stored, const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;  // null QString when not a string
    QByteArray dataForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QUrl urlForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const;
    bool hasStringArrayForKey(const QString &key) const;

    UserDefaults &defaults() const;

private:
    std::optional<StringKeyedAes> cipher() const;
    QVariant numberForKey(const QString &key) const;
    std::optional<QStringList> stringArray(const QString &key) const;

    UserDefaults &m_defaults;
    mutable QMutex m_mutex;
    std::optional<StringKeyedAes> m_cipher;
};
