/*
 * Maps connection types to the transport objects that serve them, behind a mutex. It also derives
 * a record's type from its upload method, falling back to scp.
 */
#include "upload/QVTransportRegistry.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "upload/QVTransport.h"

QVTransportRegistry &QVTransportRegistry::shared()
{
    static QVTransportRegistry registry;
    return registry;
}

void QVTransportRegistry::add(const QString &connectionType, std::shared_ptr<QVTransport> transport)
{
    std::lock_guard lock(m_mutex);
    // A null transport erases the entry, so adding null unregisters the type.
    if (transport)
        m_transports[connectionType] = std::move(transport);
    else
        m_transports.erase(connectionType);
}

std::shared_ptr<QVTransport> QVTransportRegistry::transportFor(const QString &connectionType) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_transports.find(connectionType);
    // The shared_ptr is returned by value, so the transport stays alive for the caller even if it
    // is replaced meanwhile.
    return found == m_transports.end() ? nullptr : found->second;
}

QString QVTransportRegistry::connectionType(const QVariantMap &connection)
{
    const QString method = connection.value(CoreStrings::uploadMethod).toString();
    // A record without the key, or with an empty value, is treated as an scp one.
    return method.isEmpty() ? ConnectionFields::Type::scp : method;
}
