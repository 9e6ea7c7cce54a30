/*
 * Computes a file's SHA-256 as lowercase hex, either on a background thread or at once. Copies of
 * an ItemHash share one state, and the first result() call waits for the future and caches the
 * value for later calls.
 */
#include "upload/ItemHash.h"

#include "platform/Crypto.h"

namespace {

QString hashOf(const QString &path, const std::atomic_bool *stop)
{
    const std::optional<QByteArray> digest = Crypto::fileDigest(Crypto::Algorithm::Sha256, path, stop);
    // A digest that failed or was stopped gives an empty string.
    return digest ? QString::fromLatin1(digest->toHex()) : QString();
}

}

struct ItemHash::Running
{
    // The future's end waits for the thread, which the flag has told to stop.
    ~Running() { stop = true; }

    // The digest thread reads this flag through a pointer, and the destructor sets it before the
    // members go.
    std::atomic_bool stop{false};
    // Destroyed before stop. The destruction of a future from std::async waits for its thread, so
    // the thread never reads a freed flag.
    std::future<QString> hash;
    QString result;
    // get() may be called only once, so call_once lets concurrent result() calls share that single
    // call.
    std::once_flag taken;
};

ItemHash ItemHash::start(const QString &path)
{
    ItemHash item;
    item.m_running = std::make_shared<Running>();
    item.m_running->hash = std::async(std::launch::async, hashOf, path, &item.m_running->stop);
    return item;
}

ItemHash ItemHash::now(const QString &path)
{
    ItemHash item;
    item.m_running = std::make_shared<Running>();
    std::promise<QString> hash;
    // Nothing can stop this hash, so no flag is passed.
    hash.set_value(hashOf(path, nullptr));
    item.m_running->hash = hash.get_future();
    return item;
}

QString ItemHash::result() const
{
    if (!m_running)
        return {};
    Running &running = *m_running;
    std::call_once(running.taken, [&running] { running.result = running.hash.get(); });
    return running.result;
}
