#pragma once

#include <QObject>

#include <optional>

// Whether the internet route is reachable: NetworkManager, then glib; reachable when no back end can tell.
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum class Status { NotReachable, ReachableViaLocalNetwork, ReachableViaWan, Unknown };

    static Reachability &shared();
    Status status() const;
    void startNotifier();
    // Tests and the offline switch: a forced status wins over the back end until cleared.
    void forceStatus(std::optional<Status> status);

signals:
    void changed();
};
