/*
 * Holds one entry per connection type in a list guarded by a mutex. add and setTransport fill the
 * two halves of an entry independently, so a type can have a descriptor without a transport or the
 * reverse. Readers copy what they return while holding the lock, so no caller keeps a reference
 * into the list.
 */
#include "upload/contract/ConnectorRegistry.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/sync/SyncEntryFields.h"
#include "upload/contract/QVTransport.h"

#include <algorithm>

ConnectorRegistry &ConnectorRegistry::shared()
{
    static ConnectorRegistry registry;
    return registry;
}

void ConnectorRegistry::add(const ConnectorDescriptor &descriptor)
{
    // Hands the type's record keys to history sync before the lock is taken, so that call runs
    // outside the registry's mutex.
    SyncEntryFields::carry(descriptor.recordKeys);
    std::lock_guard lock(m_mutex);
    entry(descriptor.type).descriptor = descriptor;
}

void ConnectorRegistry::setTransport(const QString &type, std::shared_ptr<QVTransport> transport)
{
    std::lock_guard lock(m_mutex);
    entry(type).transport = std::move(transport);
}

QList<ConnectorDescriptor> ConnectorRegistry::descriptors() const
{
    std::lock_guard lock(m_mutex);
    QList<ConnectorDescriptor> described;
    for (const Entry &known : m_entries) {
        // Skips entries made only by setTransport, which have no descriptor.
        if (known.descriptor)
            described << *known.descriptor;
    }
    return described;
}

ConnectorDescriptor ConnectorRegistry::descriptor(const QString &type) const
{
    std::lock_guard lock(m_mutex);
    const Entry *known = find(type);
    return known && known->descriptor ? *known->descriptor : ConnectorDescriptor{};
}

std::shared_ptr<QVTransport> ConnectorRegistry::transportFor(const QString &type) const
{
    std::lock_guard lock(m_mutex);
    const Entry *known = find(type);
    // The pointer shares ownership with the registry, so every caller gets the same transport
    // object.
    return known ? known->transport : nullptr;
}

QString ConnectorRegistry::connectionType(const QVariantMap &connection)
{
    const QString method = connection.value(CoreStrings::uploadMethod).toString();
    return method.isEmpty() ? ConnectionFields::Type::scp : method;
}

ConnectorRegistry::Entry &ConnectorRegistry::entry(const QString &type)
{
    const auto same =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &known) { return known.type == type; });
    if (same != m_entries.end())
        return *same;
    // A new entry starts with neither a descriptor nor a transport, and the caller then fills in
    // its half.
    m_entries.append({type, std::nullopt, nullptr});
    return m_entries.last();
}

const ConnectorRegistry::Entry *ConnectorRegistry::find(const QString &type) const
{
    const auto same =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &known) { return known.type == type; });
    return same == m_entries.end() ? nullptr : &*same;
}
