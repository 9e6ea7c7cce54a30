/*
 * Reads and writes typed settings in the user defaults, either as they are or encrypted with the
 * secret given to setSecret. Each typed value() goes through stored(), which sends encrypted keys
 * to readEncrypted. That returns a cached decryption while the stored bytes are unchanged;
 * otherwise decrypt() undoes the cipher and the keyed archive and takes the "storedObject" entry.
 * Writes take the opposite path through store() and writeEncrypted(). The mutex guards the cipher,
 * its generation counter and the cache, and decryption runs unlocked on a copy of the cipher.
 */
#include "core/SecureDefaults.h"

#include "core/CoreSettings.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"

#include <QMutexLocker>
#include <QStringList>

#include <cmath>

namespace {

// The one entry of the archive that wraps every encrypted value, so that any type the keyed
// archive takes can be stored under a single key.
const QString storedObjectKey = QStringLiteral("storedObject");

void logReadFailure(const QString &reason)
{
    FW_LOG_ERROR(QStringLiteral("Cannot receive object from encrypted data storage: %1").arg(reason));
}

void logWriteFailure(const QString &reason)
{
    FW_LOG_ERROR(QStringLiteral("Cannot store object securely: %1").arg(reason));
}

const QString noSecret = QStringLiteral("no secret has been set");

// Truncated like a number's integer value; out of range reads as 0.
qint64 integerOf(const QVariant &number)
{
    if (number.typeId() == QMetaType::Double || number.typeId() == QMetaType::Float) {
        const double value = number.toDouble();
        return std::isfinite(value) && std::fabs(value) < 9.2e18 ? qint64(value) : 0;
    }
    return number.toLongLong();
}

} // namespace

// A function-local static, so it is built once on first use, over the standard defaults.
SecureDefaults &SecureDefaults::shared()
{
    static SecureDefaults settings(UserDefaults::standard());
    return settings;
}

SecureDefaults::SecureDefaults(UserDefaults &defaults) : m_defaults(defaults)
{
}

QString SecureDefaults::defaultSecret()
{
    return QStringLiteral("792ec097-169c-43f2-91ee-24645f4d16d3-c158d144-20fb-4c3a-a969-9514800080ba-"
                          "d75724b9-796e-499a-827d-b1e5c8bb0d83");
}

QString SecureDefaults::configuredSecret() const
{
    // A plain setting, so reading it never needs the cipher that this secret is meant to build.
    const QString configured = value(CoreSettings::settingsSecret);
    return configured.isEmpty() ? defaultSecret() : configured;
}

void SecureDefaults::setSecret(const QString &secret)
{
    // The cipher is built before locking, so the lock is held only for the swap. Raising the
    // generation and clearing the cache drop every decryption made under the previous secret.
    const StringKeyedAes cipher(secret);
    QMutexLocker locker(&m_mutex);
    m_cipher = cipher;
    ++m_cipherGeneration;
    m_decrypted.clear();
}

std::optional<StringKeyedAes> SecureDefaults::cipher() const
{
    // Returns a copy, so callers encrypt and decrypt without holding the lock.
    QMutexLocker locker(&m_mutex);
    return m_cipher;
}

void SecureDefaults::writeEncrypted(const QString &key, const QVariant &value)
{
    // Each failure is logged and returns early, so the value stored before stays in place.
    QString reason;
    const QByteArray archive = KeyedArchive::archiveTopLevel({{storedObjectKey, value}}, &reason);
    if (archive.isEmpty()) {
        logWriteFailure(reason);
        return;
    }
    const std::optional<StringKeyedAes> aes = cipher();
    if (!aes) {
        logWriteFailure(noSecret);
        return;
    }
    const std::optional<QByteArray> encrypted = aes->encrypt(archive);
    if (!encrypted) {
        logWriteFailure(QStringLiteral("the value could not be encrypted"));
        return;
    }
    // New bytes never match a cached entry, so the next read decrypts them again.
    m_defaults.setObject(key, *encrypted);
}

QVariant SecureDefaults::readEncrypted(const QString &key) const
{
    const QVariant stored = m_defaults.object(key);
    // An absent key is not a failure, so it returns invalid without logging.
    if (!stored.isValid())
        return {};
    // Not bytes, so it is not cached; decrypt() logs it and returns invalid.
    if (stored.typeId() != QMetaType::QByteArray)
        return decrypt(stored, key);
    const QByteArray bytes = stored.toByteArray();
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_mutex);
        const auto known = m_decrypted.constFind(key);
        if (known != m_decrypted.cend() && known->stored == bytes)
            return known->value;
        // The generation is taken before unlocking, to tell whether setSecret ran during the
        // unlocked decryption below.
        generation = m_cipherGeneration;
    }
    // Decrypted without the lock, so other readers are not held up meanwhile.
    const QVariant value = decrypt(stored, key);
    QMutexLocker locker(&m_mutex);
    // A secret set meanwhile may read the same bytes otherwise.
    if (value.isValid() && generation == m_cipherGeneration)
        m_decrypted.insert(key, {bytes, value});
    return value;
}

QVariant SecureDefaults::decrypt(const QVariant &stored, const QString &key) const
{
    if (stored.typeId() != QMetaType::QByteArray) {
        logReadFailure(QStringLiteral("the value of %1 is not encrypted data").arg(key));
        return {};
    }
    const std::optional<StringKeyedAes> aes = cipher();
    if (!aes) {
        logReadFailure(noSecret);
        return {};
    }
    const std::optional<QByteArray> archive = aes->decrypt(stored.toByteArray());
    if (!archive) {
        logReadFailure(QStringLiteral("the value of %1 cannot be decrypted").arg(key));
        return {};
    }
    QString reason;
    const std::optional<QVariantMap> objects = KeyedArchive::unarchiveTopLevel(*archive, &reason);
    if (!objects) {
        logReadFailure(QStringLiteral("the value of %1 cannot be unarchived: %2").arg(key, reason));
        return {};
    }
    // Invalid when the archive has no "storedObject" entry.
    return objects->value(storedObjectKey);
}

QVariant SecureDefaults::stored(const QString &key, SettingStore store) const
{
    return store == SettingStore::encrypted ? readEncrypted(key) : m_defaults.object(key);
}

void SecureDefaults::store(const QString &key, SettingStore store, const QVariant &value)
{
    if (store == SettingStore::encrypted)
        writeEncrypted(key, value);
    else
        m_defaults.setObject(key, value);
}

bool SecureDefaults::value(const Setting<bool> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    // Plain settings also take the texts the defaults system reads as booleans ("YES", "1").
    if (setting.store == SettingStore::plain && value.typeId() == QMetaType::QString)
        return UserDefaults::isTrue(value.toString());
    // Any number counts, and a nonzero number reads as true.
    return PropertyList::isNumber(value) ? value.toBool() : setting.defaultValue;
}

qint64 SecureDefaults::value(const Setting<qint64> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    if (!PropertyList::isNumber(value))
        return setting.defaultValue;
    const qint64 number = integerOf(value);
    // Out of range reads as the default: for a range of 1 to 60, a stored 90 gives the default.
    return number >= setting.range.minimum && number <= setting.range.maximum ? number : setting.defaultValue;
}

QString SecureDefaults::value(const Setting<QString> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    // Plain settings turn a stored number into its text, so 42 reads as "42".
    const bool text = value.typeId() == QMetaType::QString
        || (setting.store == SettingStore::plain && PropertyList::isNumber(value));
    if (!text)
        return setting.defaultValue;
    // An empty text stands for the default where there is one (service addresses a test may point elsewhere).
    const QString string = value.toString();
    return string.isEmpty() && !setting.defaultValue.isEmpty() ? setting.defaultValue : string;
}

QByteArray SecureDefaults::value(const Setting<QByteArray> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : setting.defaultValue;
}

QVariantMap SecureDefaults::value(const Setting<QVariantMap> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : setting.defaultValue;
}

QVariantList SecureDefaults::value(const Setting<QVariantList> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : setting.defaultValue;
}

QDateTime SecureDefaults::value(const Setting<QDateTime> &setting) const
{
    const QVariant value = stored(setting.key, setting.store);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : setting.defaultValue;
}

void SecureDefaults::setValue(const Setting<bool> &setting, bool value)
{
    store(setting.key, setting.store, value);
}

void SecureDefaults::setValue(const Setting<qint64> &setting, qint64 value)
{
    // Wrapped as qlonglong, so the stored type is the one the integer reader and holds() expect.
    store(setting.key, setting.store, QVariant(qlonglong(value)));
}

void SecureDefaults::setValue(const Setting<QString> &setting, const QString &value)
{
    store(setting.key, setting.store, value);
}

void SecureDefaults::setValue(const Setting<QByteArray> &setting, const QByteArray &value)
{
    store(setting.key, setting.store, value);
}

void SecureDefaults::setValue(const Setting<QVariantMap> &setting, const QVariantMap &value)
{
    store(setting.key, setting.store, value);
}

void SecureDefaults::setValue(const Setting<QVariantList> &setting, const QVariantList &value)
{
    store(setting.key, setting.store, value);
}

void SecureDefaults::setValue(const Setting<QDateTime> &setting, const QDateTime &value)
{
    store(setting.key, setting.store, value);
}

UserDefaults &SecureDefaults::defaults() const
{
    return m_defaults;
}
