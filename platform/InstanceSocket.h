#pragma once

#include <QString>
#include <QStringList>

// The socket on which the running instance takes the arguments of later starts: where it lies, who may use it, and
// the hand-over itself. Needs no application object and links nothing beyond Qt Core, so that a second start is over
// before the tray program would have been loaded.
class InstanceSocket
{
public:
    // The running instance's answer once it has the arguments.
    static constexpr char received = '\x06';

    // In the user's private runtime folder, one per display; empty when there is no such folder.
    static QString path(const QString &name);
    static bool peerIsThisUser(int socket);
    // True when a running instance took the arguments. A socket left behind by an ended instance, or held by
    // another user, takes nothing.
    static bool forward(const QString &path, const QStringList &arguments);
};
