#pragma once

#include <QNetworkInformation>
#include <QObject>

#include <atomic>
#include <mutex>
#include <optional>

// Whether the internet route is reachable: NetworkManager, then glib; reachable when no back end can tell.
// FERRYWING_FORCE_OFFLINE=1 in the environment makes it report NotReachable (end-to-end tests).
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum class Status { NotReachable, ReachableViaLocalNetwork, ReachableViaWan, Unknown };

    static Reachability &shared();
    Status status() const;
    // Loads the back end and follows its changes; changed() is emitted on the main thread.
    void startNotifier();
    // Tests and the offline switch: a forced status wins over the back end until cleared.
    void forceStatus(std::optional<Status> status);

    static Status statusFor(QNetworkInformation::Reachability reachability);

signals:
    void changed();

private:
    Reachability() = default;
    void followBackend();
    void setBackendStatus(Status status);
    void emitChangedOnMainThread();

    // Reachable until a back end says otherwise.
    std::atomic<Status> m_backendStatus{Status::ReachableViaWan};
    mutable std::mutex m_forcedMutex;
    std::optional<Status> m_forced;
    bool m_started = false;
};
