#pragma once

#include "upload/ConnectorDescriptor.h"

#include <QList>

#include <mutex>

// The connection types the program knows, as their services describe them. The program registers them at start-up
// (app/Connectors.h), the test suites theirs; a type nobody registered is unknown to every table that asks here.
class ConnectorRegistry
{
public:
    static ConnectorRegistry &shared();

    // Replaces what was registered for the same type.
    void add(const ConnectorDescriptor &descriptor);
    // In the order they were first registered.
    QList<ConnectorDescriptor> descriptors() const;
    // An unknown type's is empty: no secret, no checks, no connection test, no images.
    ConnectorDescriptor descriptor(const QString &type) const;

private:
    mutable std::mutex m_mutex;
    QList<ConnectorDescriptor> m_descriptors;
};
