/*
 * Runs Crypto::fileDigest either on an async thread or at once, and keeps the future in a shared
 * Running block so that all copies wait on the same one. result() reads the future under a
 * once_flag and keeps the value, since a std::future can be read only once.
 */
#include "platform/files/FileDigestThread.h"

#include <atomic>
#include <future>
#include <mutex>

struct FileDigestThread::Running
{
    // The future's end waits for the thread, which the flag has told to stop.
    ~Running() { stop = true; }

    // Declared first so it is destroyed last, after the future's destructor has waited for the
    // thread that reads it.
    std::atomic_bool stop{false};
    std::future<std::optional<QByteArray>> digest;
    std::optional<QByteArray> result;
    std::once_flag taken;
};

FileDigestThread FileDigestThread::start(Crypto::Algorithm algorithm, const QString &path)
{
    FileDigestThread thread;
    thread.m_running = std::make_shared<Running>();
    thread.m_running->digest =
        std::async(std::launch::async, Crypto::fileDigest, algorithm, path, &thread.m_running->stop);
    return thread;
}

FileDigestThread FileDigestThread::now(Crypto::Algorithm algorithm, const QString &path)
{
    FileDigestThread thread;
    thread.m_running = std::make_shared<Running>();
    std::promise<std::optional<QByteArray>> digest;
    digest.set_value(Crypto::fileDigest(algorithm, path));
    thread.m_running->digest = digest.get_future();
    return thread;
}

std::optional<QByteArray> FileDigestThread::result() const
{
    if (!m_running)
        return std::nullopt;
    Running &running = *m_running;
    std::call_once(running.taken, [&running] { running.result = running.digest.get(); });
    return running.result;
}
