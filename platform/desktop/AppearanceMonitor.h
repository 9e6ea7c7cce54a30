#pragma once

#include <QObject>

class QDBusMessage;

// Tells when the desktop's light or dark preference changes (the settings portal's SettingChanged signal).
class AppearanceMonitor : public QObject
{
    Q_OBJECT
public:
    static AppearanceMonitor &shared();
    // Subscribes once and asks the portal without waiting for its answer: a portal that is still starting must not
    // hold up the tray icon. Without a session bus nothing is ever reported.
    void start();
    // The desktop's preference: light until the portal's answer came (changed() tells when it differs), then as
    // reported. Unsubscribed, every call asks.
    bool prefersDark();

signals:
    void changed();

private slots:
    // The whole message: QtDBus refuses to connect a slot that takes the signal's variant argument.
    void settingChanged(const QDBusMessage &signal);

private:
    AppearanceMonitor() = default;
    void take(bool prefersDark);

    bool m_subscribed = false;
    bool m_prefersDark = false;
};
