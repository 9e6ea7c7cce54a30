#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Consumes pieces in the order given, on a thread of its own, so that the thread that hands them over goes on with
// its own work meanwhile. At most `depth` pieces wait: add() blocks beyond that, which slows the producer instead of
// growing memory. A piece once consumed is kept, emptied, for the producer to fill again (spare()): a long run of
// large pieces then reuses a few buffers instead of having the allocator map, fault in and unmap one for each. The
// destructor drops what still waits and returns once the piece being consumed is done.
class PipelineStage
{
public:
    using Consume = std::function<void(const QByteArray &piece)>;

    PipelineStage(Consume consume, std::size_t depth);
    ~PipelineStage();
    PipelineStage(const PipelineStage &) = delete;
    PipelineStage &operator=(const PipelineStage &) = delete;

    void add(QByteArray piece);
    // A piece already consumed, empty and keeping its room; an empty array when none is spare.
    QByteArray spare();
    // Returns once every piece added has been consumed.
    void drain();

private:
    void run();

    const Consume m_consume;
    const std::size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_waiting;
    std::vector<QByteArray> m_spares;  // no more than a full stage held
    bool m_consuming = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once everything it reads is set up
};
