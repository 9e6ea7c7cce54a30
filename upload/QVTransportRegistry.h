#pragma once

#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>

class QVTransport;

// The dispatch table: one transport per connection type ("scp", "s3", "customs3", "fwcloud", "b2", "rackspace",
// "drive", "azure"). The program registers the real transports at start-up; tests register fakes.
class QVTransportRegistry
{
public:
    static QVTransportRegistry &shared();

    // Replaces what was registered for the type; an empty transport removes it.
    void add(const QString &connectionType, std::shared_ptr<QVTransport> transport);
    // Empty for a type without a transport.
    std::shared_ptr<QVTransport> transportFor(const QString &connectionType) const;

    // A record's "uploadMethod"; "scp" when it is absent or empty.
    static QString connectionType(const QVariantMap &connection);

private:
    mutable std::mutex m_mutex;
    std::map<QString, std::shared_ptr<QVTransport>> m_transports;
};
