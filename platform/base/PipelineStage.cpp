/*
 * A consumer thread takes pieces from a bounded queue that it shares with the producer under one
 * mutex and one condition variable. notify_all on every change wakes the producers waiting for
 * room, drain() and the consumer alike.
 */
#include "platform/base/PipelineStage.h"

#include <utility>

PipelineStage::PipelineStage(Consume consume, std::size_t depth)
    : m_consume(std::move(consume)),
      m_depth(depth),
      m_thread([this] { run(); })
{
}

PipelineStage::~PipelineStage()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // What still waits is dropped; a piece being consumed finishes first, then run() sees
        // m_stopping and returns.
        m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void PipelineStage::add(QByteArray piece)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.size() < m_depth; });
    m_waiting.push_back(std::move(piece));
    m_changed.notify_all();
}

QByteArray PipelineStage::spare()
{
    std::lock_guard lock(m_mutex);
    if (m_spares.empty())
        return {};
    QByteArray piece = std::move(m_spares.back());
    m_spares.pop_back();
    return piece;
}

void PipelineStage::drain()
{
    std::unique_lock lock(m_mutex);
    // The queue empties when run() takes a piece, before that piece is consumed, so drain also
    // waits on m_consuming.
    m_changed.wait(lock, [this] { return m_waiting.empty() && !m_consuming; });
}

void PipelineStage::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        QByteArray piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_consuming = true;
        m_changed.notify_all();
        lock.unlock();
        m_consume(piece);
        // Its room stays; a copy the consumer kept is left as it was.
        piece.resize(0);
        lock.lock();
        m_consuming = false;
        // Keeps up to depth + 1 spares: with depth 2, a third spare is still kept.
        if (m_spares.size() <= m_depth)
            m_spares.push_back(std::move(piece));
        m_changed.notify_all();
    }
}
