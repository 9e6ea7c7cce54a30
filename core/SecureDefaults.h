#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class UserDefaults;

// Settings stored encrypted in the user defaults: a keyed archive {"storedObject": value},
// AES-256-CBC with PKCS#7 under a key and IV taken from SHA-384 of the process-wide secret.
class SecureDefaults
{
public:
    static SecureDefaults &shared();
    explicit SecureDefaults(UserDefaults &defaults);

    void setSecret(const QString &secret);

    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);

    QVariant objectForKey(const QString &key) const;  // invalid (nil) when absent or unreadable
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
};
