#pragma once

#include <QString>

#include <functional>

// Desktop notifications over org.freedesktop.Notifications, sent under the application's name with the icon and the
// "desktop-entry" hint of its desktop entry (QGuiApplication::desktopFileName); the caller never waits for the
// notification service.
class UserNotifications
{
public:
    using Sink = std::function<void(const QString &title, const QString &text)>;
    static void deliver(const QString &title, const QString &text);
    static void setSink(Sink sink);  // tests record instead of sending; empty sends again
};
