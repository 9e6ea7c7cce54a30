#include "core/SecureDefaults.h"

#include "core/CoreStrings.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QMutexLocker>
#include <QStringList>

#include <cmath>

namespace {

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

} // namespace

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

QString SecureDefaults::configuredSecret(UserDefaults &defaults)
{
    const QString configured = defaults.string(CoreStrings::settingsSecret);
    return configured.isEmpty() ? defaultSecret() : configured;
}

void SecureDefaults::setSecret(const QString &secret)
{
    const StringKeyedAes cipher(secret);
    QMutexLocker locker(&m_mutex);
    m_cipher = cipher;
}

std::optional<StringKeyedAes> SecureDefaults::cipher() const
{
    QMutexLocker locker(&m_mutex);
    return m_cipher;
}

void SecureDefaults::setObject(const QVariant &value, const QString &key)
{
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
    m_defaults.setObject(key, *encrypted);
}

void SecureDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}

void SecureDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(QVariant(qlonglong(value)), key);
}

void SecureDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}

QVariant SecureDefaults::objectForKey(const QString &key) const
{
    const QVariant stored = m_defaults.object(key);
    return stored.isValid() ? decrypt(stored, key) : QVariant();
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
    return objects->value(storedObjectKey);
}

QVariant SecureDefaults::numberForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return PropertyList::isNumber(value) ? value : QVariant();
}

bool SecureDefaults::boolForKey(const QString &key) const
{
    return numberForKey(key).toBool();
}

qint64 SecureDefaults::integerForKey(const QString &key) const
{
    const QVariant value = numberForKey(key);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Truncated like a number's integer value; out of range reads as 0.
        const double number = value.toDouble();
        return std::isfinite(number) && std::fabs(number) < 9.2e18 ? qint64(number) : 0;
    }
    return value.toLongLong();
}

float SecureDefaults::floatForKey(const QString &key) const
{
    return float(numberForKey(key).toDouble());
}

double SecureDefaults::doubleForKey(const QString &key) const
{
    return numberForKey(key).toDouble();
}

QString SecureDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QByteArray SecureDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantMap SecureDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QUrl SecureDefaults::urlForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QUrl ? value.toUrl() : QUrl();
}

std::optional<QStringList> SecureDefaults::stringArray(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QStringList strings;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        strings << item.toString();
    }
    return strings;
}

QStringList SecureDefaults::stringArrayForKey(const QString &key) const
{
    return stringArray(key).value_or(QStringList());
}

bool SecureDefaults::hasStringArrayForKey(const QString &key) const
{
    return stringArray(key).has_value();
}

UserDefaults &SecureDefaults::defaults() const
{
    return m_defaults;
}
