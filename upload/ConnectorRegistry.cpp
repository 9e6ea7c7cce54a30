#include "upload/ConnectorRegistry.h"

ConnectorRegistry &ConnectorRegistry::shared()
{
    static ConnectorRegistry registry;
    return registry;
}

void ConnectorRegistry::add(const ConnectorDescriptor &descriptor)
{
    std::lock_guard lock(m_mutex);
    m_descriptors.insert_or_assign(descriptor.type, descriptor);
}

ConnectorDescriptor ConnectorRegistry::descriptor(const QString &type) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_descriptors.find(type);
    return found == m_descriptors.end() ? ConnectorDescriptor{} : found->second;
}
