#pragma once

#include <QString>

#include <functional>

// Desktop notifications over org.freedesktop.Notifications; never blocks start-up or uploads for long.
class UserNotifications
{
public:
    using Sink = std::function<void(const QString &title, const QString &text)>;
    static void deliver(const QString &title, const QString &text);
    static void setSink(Sink sink);  // tests record instead of sending
};
