/*
 * Keeps connected SSH sessions under a key so a later job can reuse one instead of connecting
 * again, and holds leftovers per server. All state lives in one shared State behind its mutex; the
 * scheduled idle checks hold it only weakly, so a check that outlives the pool does nothing.
 * giveBack parks a session with an idle deadline and starts a check if none is pending, take hands
 * out the first open session for the key, and closeIdle disconnects the expired ones and schedules
 * itself for the earliest remaining deadline. After closeAll, sessions given back are disconnected
 * rather than parked. Disconnects and logging happen outside the lock.
 */
#include "connectors/ssh/QVSSHSessionPool.h"

#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"

#include <algorithm>
#include <optional>
#include <utility>

QVSSHSessionPool::QVSSHSessionPool(int idleMilliseconds) : m_idleMilliseconds(idleMilliseconds) {}

QVSSHSessionPool::~QVSSHSessionPool()
{
    closeAll();
}

QVSSHSessionPool &QVSSHSessionPool::shared()
{
    // Never destroyed: idle checks may still run on the pools while the process ends.
    static auto *pool = new QVSSHSessionPool;
    return *pool;
}

std::unique_ptr<QVSSHSession> QVSSHSessionPool::take(const QByteArray &key)
{
    std::vector<std::unique_ptr<QVSSHSession>> closedByServer;
    std::unique_ptr<QVSSHSession> taken;
    {
        QMutexLocker lock(&m_state->mutex);
        auto &waiting = m_state->waiting;
        // Stops at the first open session for the key; closed ones met before it are removed too,
        // and later entries stay.
        for (auto it = waiting.begin(); it != waiting.end() && !taken;) {
            if (it->key != key) {
                ++it;
                continue;
            }
            if (it->session->isOpen())
                taken = std::move(it->session);
            else
                closedByServer.push_back(std::move(it->session));
            it = waiting.erase(it);
        }
    }
    // The closed sessions are logged here and destroyed on return, outside the lock, where their
    // destructors disconnect.
    for (const auto &session : closedByServer)
        FW_LOG_INFO(QStringLiteral("%1: the server closed the waiting session").arg(session->host()));
    return taken;
}

void QVSSHSessionPool::giveBack(const QByteArray &key, std::unique_ptr<QVSSHSession> session)
{
    if (!session || !session->isConnected())
        return;
    // A parked session must not read the flag of the job that gave it back.
    session->setAbortFlag(nullptr);
    bool startCheck = false;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->closed) {
            m_state->waiting.push_back({key, std::move(session), QDeadlineTimer(m_idleMilliseconds)});
            // Only the caller that turns checkPending from false to true schedules a check, so one
            // check runs at a time.
            startCheck = !std::exchange(m_state->checkPending, true);
        }
    }
    // Still set only when the pool was closed and did not take it.
    if (session)
        session->disconnect();
    if (startCheck)
        scheduleIdleCheck(m_state, m_idleMilliseconds);
}

void QVSSHSessionPool::closeAll()
{
    std::vector<Waiting> closing;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->closed = true;
        closing.swap(m_state->waiting);
    }
    for (Waiting &waiting : closing)
        waiting.session->disconnect();
}

int QVSSHSessionPool::waitingCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->waiting.size());
}

void QVSSHSessionPool::keepLeftover(const QString &server, const QVSSHFileSender::Leftover &leftover)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->leftovers.emplace_back(server, leftover);
}

std::vector<QVSSHFileSender::Leftover> QVSSHSessionPool::takeLeftovers(const QString &server)
{
    std::vector<QVSSHFileSender::Leftover> taken;
    QMutexLocker lock(&m_state->mutex);
    auto &leftovers = m_state->leftovers;
    // Other servers' leftovers move to the front in their order; this server's follow from others
    // on, in the order they were kept.
    const auto others = std::stable_partition(leftovers.begin(), leftovers.end(),
                                              [&server](const auto &kept) { return kept.first != server; });
    for (auto it = others; it != leftovers.end(); ++it)
        taken.push_back(it->second);
    leftovers.erase(others, leftovers.end());
    return taken;
}

void QVSSHSessionPool::scheduleIdleCheck(const std::weak_ptr<State> &state, qint64 milliseconds)
{
    Dispatch::after(double(milliseconds) / 1000,
                    [state] { Dispatch::global(Dispatch::Priority::Low, [state] { closeIdle(state); }); });
}

void QVSSHSessionPool::closeIdle(const std::weak_ptr<State> &weakState)
{
    const std::shared_ptr<State> state = weakState.lock();
    if (!state)
        return;
    std::vector<Waiting> closing;
    std::optional<qint64> nextDue;
    {
        QMutexLocker lock(&state->mutex);
        auto &waiting = state->waiting;
        const auto idle = std::stable_partition(waiting.begin(), waiting.end(),
                                                [](const Waiting &entry) { return !entry.idle.hasExpired(); });
        std::move(idle, waiting.end(), std::back_inserter(closing));
        waiting.erase(idle, waiting.end());
        for (const Waiting &entry : waiting)
            nextDue = std::min(nextDue.value_or(entry.idle.remainingTime()), entry.idle.remainingTime());
        // One check at a time, due when the first waiting session is: a timer that fires early looks again.
        state->checkPending = nextDue.has_value();
    }
    for (Waiting &entry : closing) {
        FW_LOG_INFO(QStringLiteral("%1: closing the idle session").arg(entry.session->host()));
        entry.session->disconnect();
    }
    if (nextDue)
        scheduleIdleCheck(weakState, std::max<qint64>(*nextDue, 1));
}
