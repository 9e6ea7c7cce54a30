#pragma once

#include <QObject>

#include <optional>

class QDBusMessage;

// Tells when the desktop's light or dark preference changes (the settings portal's SettingChanged signal).
class AppearanceMonitor : public QObject
{
    Q_OBJECT
public:
    static AppearanceMonitor &shared();
    // Subscribes once; without a session bus nothing is ever reported.
    void start();
    // The desktop's preference. Once subscribed it is asked of the portal once and again only after a change was
    // reported, so that icon updates make no D-Bus round trip; unsubscribed, every call asks.
    bool prefersDark();

signals:
    void changed();

private slots:
    // The whole message: QtDBus refuses to connect a slot that takes the signal's variant argument.
    void settingChanged(const QDBusMessage &signal);

private:
    AppearanceMonitor() = default;
    bool m_subscribed = false;
    std::optional<bool> m_prefersDark;
};
