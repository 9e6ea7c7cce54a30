#pragma once

#include "upload/contract/ConnectorDescriptor.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class QVTransport;

// The connection types the program knows, keyed by the records' "uploadMethod": each with its service's descriptor
// and the transport the upload engine, the tests and the deletes drive. The program registers both at start-up
// (app/Connectors.h, app/TransportSetUp.cpp); the test suites register the descriptors and the transports they
// drive, fakes among them. A type nobody registered is unknown to every table that asks here.
class ConnectorRegistry
{
public:
    static ConnectorRegistry &shared();

    // Replaces what was registered for the same type; its transport stays.
    void add(const ConnectorDescriptor &descriptor);
    // Replaces the type's transport; an empty one removes it.
    void setTransport(const QString &type, std::shared_ptr<QVTransport> transport);

    // In the order they were first registered.
    QList<ConnectorDescriptor> descriptors() const;
    // An unknown type's is empty: no secret, no checks, no connection test, no images.
    ConnectorDescriptor descriptor(const QString &type) const;
    // Empty for a type without a transport.
    std::shared_ptr<QVTransport> transportFor(const QString &type) const;

    // A record's "uploadMethod"; "scp" when it is absent or empty.
    static QString connectionType(const QVariantMap &connection);

private:
    struct Entry
    {
        QString type;
        std::optional<ConnectorDescriptor> descriptor;
        std::shared_ptr<QVTransport> transport;
    };

    // The type's entry, added when there is none. Under the lock.
    Entry &entry(const QString &type);
    const Entry *find(const QString &type) const;

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};
