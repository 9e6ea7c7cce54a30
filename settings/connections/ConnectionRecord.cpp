/*
 * Wraps one connection's field dictionary. Getters read through QVariant conversions, so a missing
 * or mistyped field yields an empty string or false, and setters insert or replace a field. A
 * record counts as null when it has no key, which create always sets from a fresh UUID. Key-file
 * paths are stored as UTF-8 bytes rather than as strings.
 */
#include "settings/connections/ConnectionRecord.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/base/Clock.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

ConnectionRecord::ConnectionRecord(QVariantMap fields) : m_fields(std::move(fields))
{
}

ConnectionRecord ConnectionRecord::create(const QString &uploadMethod)
{
    return ConnectionRecord({
        {CoreStrings::name, SettingsStrings::newConnectionName},
        {CoreStrings::created, Clock::now()},
        {CoreStrings::key, ConnectionStore::UUIDString()},
        {CoreStrings::uploadMethod, uploadMethod},
    });
}

bool ConnectionRecord::isNull() const
{
    return key().isEmpty();
}

QString ConnectionRecord::key() const
{
    return string(CoreStrings::key);
}

QString ConnectionRecord::name() const
{
    return string(CoreStrings::name);
}

void ConnectionRecord::setName(const QString &name)
{
    setString(CoreStrings::name, name);
}

QString ConnectionRecord::type() const
{
    // Hands the whole dictionary to the registry, which decides the type from it.
    return ConnectorRegistry::connectionType(m_fields);
}

QString ConnectionRecord::string(const QString &field) const
{
    return m_fields.value(field).toString();
}

bool ConnectionRecord::flag(const QString &field) const
{
    return m_fields.value(field).toBool();
}

void ConnectionRecord::setString(const QString &field, const QString &value)
{
    m_fields.insert(field, value);
}

void ConnectionRecord::setFlag(const QString &field, bool value)
{
    m_fields.insert(field, value);
}

void ConnectionRecord::remove(const QString &field)
{
    m_fields.remove(field);
}

QString ConnectionRecord::keyFile(const QString &field) const
{
    // Reads back the bytes setKeyFile stored; a field held as a string also converts through
    // toByteArray.
    return QString::fromUtf8(m_fields.value(field).toByteArray());
}

void ConnectionRecord::setKeyFile(const QString &field, const QString &path)
{
    if (path.isEmpty())
        m_fields.remove(field);
    else
        m_fields.insert(field, path.toUtf8());
}

const QVariantMap &ConnectionRecord::fields() const
{
    return m_fields;
}
