#pragma once

#include "connectors/ssh/QVSSHFileSender.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Authorized sessions kept between the uploads of a queue: each file would otherwise pay a new key exchange and
// login. A session waits here, for the next upload with the same key (server, user and credentials), no longer than
// the idle time; it is then closed, and so is every session at the quit. It also holds what a send left on a server
// that could not be reached again to tidy it, for the next session there. Safe from any thread; a session taken is
// the taker's alone until it gives it back.
class QVSSHSessionPool
{
public:
    static constexpr int defaultIdleMilliseconds = 5000;

    explicit QVSSHSessionPool(int idleMilliseconds = defaultIdleMilliseconds);
    ~QVSSHSessionPool();
    QVSSHSessionPool(const QVSSHSessionPool &) = delete;
    QVSSHSessionPool &operator=(const QVSSHSessionPool &) = delete;

    static QVSSHSessionPool &shared();

    // A waiting session of this key that the server has not closed meanwhile, or nullptr.
    std::unique_ptr<QVSSHSession> take(const QByteArray &key);
    // Keeps a connected session for the next take() of the key; one that is not connected, or arrives after
    // closeAll(), is closed at once. Closes blocking: from a worker thread.
    void giveBack(const QByteArray &key, std::unique_ptr<QVSSHSession> session);
    // Closes every waiting session and each given back from now on. At the quit.
    void closeAll();
    int waitingCount() const;

    // server names the host and user. Kept in memory only: the upload's alert told where the files are, should the
    // program quit first.
    void keepLeftover(const QString &server, const QVSSHFileSender::Leftover &leftover);
    // The leftovers kept for the server, handed out once.
    std::vector<QVSSHFileSender::Leftover> takeLeftovers(const QString &server);

private:
    struct Waiting
    {
        QByteArray key;
        std::unique_ptr<QVSSHSession> session;
        QDeadlineTimer idle;
    };
    struct State
    {
        mutable QMutex mutex;
        std::vector<Waiting> waiting;
        std::vector<std::pair<QString, QVSSHFileSender::Leftover>> leftovers;
        bool closed = false;
        bool checkPending = false;
    };

    // Closes the sessions whose idle time is over, on the low-priority pool, and looks again when the next is due.
    static void closeIdle(const std::weak_ptr<State> &state);
    static void scheduleIdleCheck(const std::weak_ptr<State> &state, qint64 milliseconds);

    const int m_idleMilliseconds;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};
