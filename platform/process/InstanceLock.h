#pragma once

#include <QString>

// Held by the running instance for as long as it runs, in a file beside its socket. A start that cannot take it
// knows an instance is alive, even one that does not answer on the socket yet (still starting) or for now (stopped,
// busy); the system releases it when that process ends, however it ends, so a crash leaves nothing that blocks a
// later start. Starts in other sessions use other files.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &socketPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process may run as the instance: it holds the lock now, or the lock cannot be made at all (no
    // private runtime folder, logged), in which case starts go uncoordinated as they would without the lock. False
    // while another process holds it; ask again later.
    bool acquire();

private:
    int m_descriptor = -1;
    bool m_held = false;
};
