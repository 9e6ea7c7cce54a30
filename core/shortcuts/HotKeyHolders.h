#pragma once

#include <QKeyCombination>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The settings that hold system-wide hot keys: each command's and each connection's. Two of them may hold the same
// combination (stored before the recorders refused that, or imported): the system takes it once, a press runs the
// action of the holder that took it last, and the combination goes back to the system only when no holder is left.
class HotKeyHolders
{
public:
    using Action = std::function<void()>;

    static HotKeyHolders &shared();

    // The holder's earlier combination is let go first. False when the system refuses the combination.
    bool hold(const QString &holder, QKeyCombination combination, const QString &description, Action action);
    void release(const QString &holder);
    // What the combination does for a holder other than the one given, as the desktop lists it; none when free.
    std::optional<QString> heldByAnother(QKeyCombination combination, const QString &holder) const;

private:
    struct Holding {
        QString holder;
        QKeyCombination combination;
        QString description;
        Action action;
    };

    std::vector<Holding> m_holdings;  // in the order taken
};
