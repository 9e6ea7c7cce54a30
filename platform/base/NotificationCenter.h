#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct Notification
{
    QString name;
    QVariantMap userInfo;
    const void *sender = nullptr;
};

// Process-wide notifications by string name. Delivery is synchronous, on the posting thread.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    // Keeps an observer registered for as long as it lives; moving it moves the registration.
    class Observer
    {
    public:
        Observer() = default;
        Observer(Observer &&other) noexcept = default;
        Observer &operator=(Observer &&other) noexcept;
        Observer(const Observer &) = delete;
        Observer &operator=(const Observer &) = delete;
        ~Observer();
        void reset();

    private:
        friend class NotificationCenter;
        struct Entry;
        Observer(NotificationCenter *center, std::shared_ptr<Entry> entry);
        NotificationCenter *m_center = nullptr;
        std::shared_ptr<Entry> m_entry;
    };

    static NotificationCenter &defaultCenter();

    // An empty name observes every notification.
    [[nodiscard]] Observer addObserver(const QString &name, Handler handler);
    void post(const QString &name, const QVariantMap &userInfo = {}, const void *sender = nullptr);

private:
    void remove(const std::shared_ptr<Observer::Entry> &entry);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Observer::Entry>> m_entries;
};
