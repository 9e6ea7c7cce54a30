#pragma once

#include <QObject>

class QDBusVariant;

// Tells when the desktop's light or dark preference changes (the settings portal's SettingChanged signal).
class AppearanceMonitor : public QObject
{
    Q_OBJECT
public:
    static AppearanceMonitor &shared();
    // Subscribes once; without a session bus or portal nothing is ever reported.
    void start();

signals:
    void changed();

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    AppearanceMonitor() = default;
    bool m_started = false;
};
