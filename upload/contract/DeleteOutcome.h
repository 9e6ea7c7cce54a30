#pragma once

#include <atomic>
#include <functional>

// What one remote delete tells its caller: whether the server confirmed it. The transport confirms on success;
// every other way a delete can end (refused, failed, stopped by a check) simply drops the outcome. When the last
// holder lets go, the caller's function runs once on the main thread, so no path can forget to answer.
class DeleteOutcome
{
public:
    using Finished = std::function<void(bool deleted)>;

    explicit DeleteOutcome(Finished finished);
    ~DeleteOutcome();
    DeleteOutcome(const DeleteOutcome &) = delete;
    DeleteOutcome &operator=(const DeleteOutcome &) = delete;

    void confirm();

private:
    Finished m_finished;
    std::atomic<bool> m_confirmed{false};
};
