/*
 * Keeps a list of observer entries, each with a name, a handler and an active flag. post() copies
 * the matching entries under the mutex and calls their handlers afterwards. An Observer's
 * destruction, reset or overwriting by move removes its entry, and shared ownership keeps an entry
 * alive while a post still holds it.
 */
#include "platform/base/NotificationCenter.h"

#include <algorithm>
#include <atomic>

struct NotificationCenter::Observer::Entry
{
    QString name;
    Handler handler;
    // Cleared before the entry leaves the list, so a post already holding a snapshot skips a
    // handler removed meanwhile, unless that handler has already started.
    std::atomic<bool> active{true};
};

NotificationCenter::Observer::Observer(NotificationCenter *center, std::shared_ptr<Entry> entry)
    : m_center(center), m_entry(std::move(entry))
{
}

NotificationCenter::Observer &NotificationCenter::Observer::operator=(Observer &&other) noexcept
{
    if (this != &other) {
        // The registration this observer held is dropped before it takes the other's.
        reset();
        m_center = other.m_center;
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

NotificationCenter::Observer::~Observer()
{
    reset();
}

void NotificationCenter::Observer::reset()
{
    // A default-constructed or moved-from observer has no entry, so reset does nothing.
    if (m_entry && m_center)
        m_center->remove(m_entry);
    m_entry.reset();
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Observer NotificationCenter::addObserver(const QString &name, Handler handler)
{
    auto entry = std::make_shared<Observer::Entry>();
    entry->name = name;
    entry->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    m_entries.push_back(entry);
    return Observer(this, entry);
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo, const void *sender)
{
    // Handlers run without the lock and on a snapshot, so they may post, add or remove observers.
    std::vector<std::shared_ptr<Observer::Entry>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &entry : m_entries) {
            if (entry->name.isEmpty() || entry->name == name)
                snapshot.push_back(entry);
        }
    }
    const Notification notification{name, userInfo, sender};
    for (const auto &entry : snapshot) {
        if (entry->active)
            entry->handler(notification);
    }
}

void NotificationCenter::remove(const std::shared_ptr<Observer::Entry> &entry)
{
    entry->active = false;
    std::lock_guard lock(m_mutex);
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
}
