/*
 * Keeps one process-wide list of connector descriptors behind a mutex, so registration and lookups
 * may come from different threads. Adding a type that is already known overwrites that entry in
 * place, so the list keeps the order in which each type was first added.
 */
#include "upload/ConnectorRegistry.h"

#include "core/sync/SyncEntryFields.h"

#include <algorithm>

ConnectorRegistry &ConnectorRegistry::shared()
{
    static ConnectorRegistry registry;
    return registry;
}

void ConnectorRegistry::add(const ConnectorDescriptor &descriptor)
{
    SyncEntryFields::carry(descriptor.recordKeys);
    std::lock_guard lock(m_mutex);
    // Entries match by type alone, and a replaced entry keeps its position in the list.
    const auto same = std::find_if(m_descriptors.begin(), m_descriptors.end(),
                                   [&](const ConnectorDescriptor &known) { return known.type == descriptor.type; });
    if (same == m_descriptors.end())
        m_descriptors << descriptor;
    else
        *same = descriptor;
}

QList<ConnectorDescriptor> ConnectorRegistry::descriptors() const
{
    std::lock_guard lock(m_mutex);
    return m_descriptors;
}

ConnectorDescriptor ConnectorRegistry::descriptor(const QString &type) const
{
    std::lock_guard lock(m_mutex);
    for (const ConnectorDescriptor &descriptor : m_descriptors) {
        if (descriptor.type == type)
            return descriptor;
    }
    // A default-constructed descriptor stands for a type nobody added.
    return {};
}
