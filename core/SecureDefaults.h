#pragma once

#include "core/Setting.h"
#include "platform/security/StringKeyedAes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class UserDefaults;

// Settings stored encrypted in the user defaults: a keyed archive {"storedObject": value},
// AES-256-CBC with PKCS#7 under a key and IV taken from SHA-384 of the process-wide secret.
// Every setting is declared in a *Settings.h schema and read and written through value() and setValue(), plain
// ones included. Safe from any thread.
class SecureDefaults
{
public:
    static SecureDefaults &shared();
    explicit SecureDefaults(UserDefaults &defaults);

    // The secret every installation has used; it must stay unchanged, or earlier settings can no longer be read.
    static QString defaultSecret();
    // The plain setting "settingsSecret" when set, else the default secret.
    QString configuredSecret() const;

    // Until a secret is set, every encrypted read yields nil and every write is refused.
    void setSecret(const QString &secret);

    bool value(const Setting<bool> &setting) const;
    qint64 value(const Setting<qint64> &setting) const;
    QString value(const Setting<QString> &setting) const;
    QByteArray value(const Setting<QByteArray> &setting) const;
    QVariantMap value(const Setting<QVariantMap> &setting) const;
    QVariantList value(const Setting<QVariantList> &setting) const;
    QDateTime value(const Setting<QDateTime> &setting) const;
    // Whether a readable value of the setting's own type is stored, so that value() does not fall back.
    template <typename T>
    bool holds(const Setting<T> &setting) const
    {
        return stored(setting.key, setting.store).typeId() == QMetaType::fromType<T>().id();
    }

    void setValue(const Setting<bool> &setting, bool value);
    void setValue(const Setting<qint64> &setting, qint64 value);
    void setValue(const Setting<QString> &setting, const QString &value);
    void setValue(const Setting<QByteArray> &setting, const QByteArray &value);
    void setValue(const Setting<QVariantMap> &setting, const QVariantMap &value);
    void setValue(const Setting<QVariantList> &setting, const QVariantList &value);
    void setValue(const Setting<QDateTime> &setting, const QDateTime &value);

    // The value a stored form of the setting key holds; invalid when it does not decrypt with the secret.
    QVariant decrypt(const QVariant &stored, const QString &key) const;

    UserDefaults &defaults() const;

private:
    // The value under the key as its store holds it: decrypted when encrypted; invalid when absent or unreadable.
    QVariant stored(const QString &key, SettingStore store) const;
    void store(const QString &key, SettingStore store, const QVariant &value);
    QVariant readEncrypted(const QString &key) const;
    void writeEncrypted(const QString &key, const QVariant &value);
    std::optional<StringKeyedAes> cipher() const;

    // The last decryption of each key, good while the stored bytes and the secret stay the same: the queue and the
    // connections are read at every step of every upload.
    struct Decrypted
    {
        QByteArray stored;
        QVariant value;
    };

    UserDefaults &m_defaults;
    mutable QMutex m_mutex;
    std::optional<StringKeyedAes> m_cipher;
    quint64 m_cipherGeneration = 0;
    mutable QHash<QString, Decrypted> m_decrypted;
};
