#pragma once

#include <QObject>

#include <optional>

class QDBusVariant;

// Tells when the desktop's light or dark preference changes (the settings portal's SettingChanged signal).
class AppearanceMonitor : public QObject
{
    Q_OBJECT
public:
    static AppearanceMonitor &shared();
    // Subscribes once; without a session bus or portal nothing is ever reported.
    void start();
    // The desktop's preference, asked of the portal once after start() and again only after a change was reported,
    // so that icon updates make no D-Bus round trip.
    bool prefersDark();

signals:
    void changed();

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    AppearanceMonitor() = default;
    bool m_started = false;
    std::optional<bool> m_prefersDark;
};
