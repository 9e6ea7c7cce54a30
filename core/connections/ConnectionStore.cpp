/*
 * Stores connections as one map under a SecureDefaults setting, with the active key as a second
 * setting. Every write replaces the whole map and synchronizes the defaults before returning.
 * Reads hand back copies, so changing a returned record changes nothing until it is saved. Lists
 * for display are ordered by creation date with a stable merge sort. New names get a number when
 * they clash.
 */
#include "core/connections/ConnectionStore.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

ConnectionStore::ConnectionStore(SecureDefaults &settings) : m_settings(settings)
{
}

QVariantMap ConnectionStore::getConnections() const
{
    return m_settings.value(CoreSettings::connections);
}

bool ConnectionStore::hasConnections() const
{
    return m_settings.holds(CoreSettings::connections);
}

void ConnectionStore::saveConnections(const QVariantMap &connections)
{
    if (m_willSave)
        m_willSave();
    m_settings.setValue(CoreSettings::connections, connections);
    m_settings.defaults().synchronize();
}

// This reads, changes and rewrites the whole map. A record already under the key is replaced
// whole, not merged field by field.
void ConnectionStore::saveConnection(const QString &key, const QVariantMap &record)
{
    QVariantMap connections = getConnections();
    connections.insert(key, record);
    saveConnections(connections);
}

QVariantMap ConnectionStore::getConnectionWithKey(const QString &key) const
{
    return getConnections().value(key).toMap();
}

QVariantMap ConnectionStore::connectionWithKey(const QString &key) const
{
    QVariantMap connection = getConnectionWithKey(key);
    // Fills in a "key" field the stored record lacks from its map key. A missing connection stays
    // empty, so callers can still test isEmpty.
    if (!connection.isEmpty() && connection.value(CoreStrings::key).toString().isEmpty())
        connection.insert(CoreStrings::key, key);
    return connection;
}

void ConnectionStore::setActiveConnection(const QString &key)
{
    m_settings.setValue(CoreSettings::activeConnection, key);
    m_settings.defaults().synchronize();
    // Signalled only after the key is stored, so the reloaded table reads the new active
    // connection.
    CoreEvents::reloadConnectionsTable();
}

QString ConnectionStore::activeConnectionKey() const
{
    return m_settings.value(CoreSettings::activeConnection);
}

QVariantMap ConnectionStore::getCurrectlyActiveConnection() const
{
    const QVariantMap connections = getConnections();
    const QString activeKey = activeConnectionKey();
    // A stale key naming a deleted connection falls through. A lone connection counts as active
    // even with no key set, while two or more without a valid key give an empty map.
    if (!activeKey.isEmpty() && connections.contains(activeKey))
        return connections.value(activeKey).toMap();
    if (connections.size() == 1)
        return connections.first().toMap();
    return {};
}

QVariantList ConnectionStore::getConnectionsDictionaryCorrectlySorted() const
{
    const QVariantMap connections = getConnections();
    QVariantList records;
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        QVariantMap record = it.value().toMap();
        // The map key is copied into each record, because the sorted list no longer says which key
        // a record came from.
        record.insert(CoreStrings::key, it.key());
        records.append(record);
    }
    return mergeSort(records);
}

QVariantList ConnectionStore::mergeSort(const QVariantList &records)
{
    // Zero or one record is already in order; this ends the recursion.
    if (records.size() <= 1)
        return records;
    // Five records split into two and three.
    const qsizetype half = records.size() / 2;
    return merge(mergeSort(records.mid(0, half)), mergeSort(records.mid(half)));
}

QVariantList ConnectionStore::merge(const QVariantList &left, const QVariantList &right)
{
    QVariantList merged;
    qsizetype l = 0;
    qsizetype r = 0;
    while (l < left.size() && r < right.size()) {
        const QDateTime leftCreated = left[l].toMap().value(CoreStrings::created).toDateTime();
        const QDateTime rightCreated = right[r].toMap().value(CoreStrings::created).toDateTime();
        // Equal dates keep the left element first, so the sort is stable.
        if (leftCreated > rightCreated)
            merged.append(right[r++]);
        else
            merged.append(left[l++]);
    }
    // One side is used up; the other's rest is already in order and is appended whole.
    merged.append(left.mid(l));
    merged.append(right.mid(r));
    return merged;
}

QString ConnectionStore::UUIDString()
{
    // A 36-character, upper-case UUID in 8-4-4-4-12 groups with no braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void ConnectionStore::setWillSaveHook(std::function<void()> hook)
{
    m_willSave = std::move(hook);
}

QString ConnectionStore::distinctName(const QString &name, const QString &key) const
{
    QSet<QString> taken;
    const QVariantMap connections = getConnections();
    for (auto connection = connections.cbegin(); connection != connections.cend(); ++connection) {
        // The connection under key is left out, so saving it under its own name keeps that name
        // without a number.
        if (connection.key() != key)
            taken.insert(connection.value().toMap().value(CoreStrings::name).toString());
    }
    QString distinct = name;
    // The number always goes on the given name. If "Box" and "Box (2)" are taken, this tries "Box
    // (2)" and then returns "Box (3)".
    for (int number = 2; taken.contains(distinct); ++number)
        distinct = QStringLiteral("%1 (%2)").arg(name).arg(number);
    return distinct;
}
