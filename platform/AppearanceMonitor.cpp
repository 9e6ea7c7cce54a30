#include "platform/AppearanceMonitor.h"

#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

AppearanceMonitor &AppearanceMonitor::shared()
{
    static AppearanceMonitor *instance = new AppearanceMonitor;
    return *instance;
}

void AppearanceMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                                          QStringLiteral("/org/freedesktop/portal/desktop"),
                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(settingChanged(QString, QString, QDBusVariant)));
}

bool AppearanceMonitor::prefersDark()
{
    if (!m_started)
        return Appearance::prefersDark();
    if (!m_prefersDark)
        m_prefersDark = Appearance::prefersDark();
    return *m_prefersDark;
}

void AppearanceMonitor::settingChanged(const QString &group, const QString &key, const QDBusVariant &)
{
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return;
    m_prefersDark.reset();
    emit changed();
}
