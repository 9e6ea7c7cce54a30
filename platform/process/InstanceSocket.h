#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// The socket on which the running instance takes the requests of later starts: where it lies, who may use it, and
// the hand-over itself. Needs no application object and links nothing beyond Qt Core, so that a second start is over
// before the tray program would have been loaded.
//
// A hand-over: the start sends its arguments, the instance answers `received` once it has them all, and the start
// confirms with `confirmed`. The instance acts only on a confirmed request, so a start that stopped waiting (and
// said so) leaves nothing behind, and one that tries again is served once.
class InstanceSocket
{
public:
    static constexpr char received = '\x06';
    static constexpr char confirmed = '\x04';

    enum class HandOver {
        Taken,
        NotListening,  // no socket, or one that an ended instance left behind
        NoAnswer,      // an instance took the connection but did not answer in time
        AnotherUser,   // the socket is another user's: nothing was sent
    };

    // In the user's private runtime folder, one per display; empty when there is no such folder.
    static QString path(const QString &name);
    // The paths of every display's socket of that name, and the display each serves.
    struct DisplaySocket
    {
        QString path;
        QString display;
    };
    static QList<DisplaySocket> pathsOfAllDisplays(const QString &name);
    static bool peerIsThisUser(int socket);
    // Blocks for at most patience.
    static HandOver forward(const QString &path, const QStringList &arguments, std::chrono::milliseconds patience);
};
