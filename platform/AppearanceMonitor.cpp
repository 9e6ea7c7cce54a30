/*
 * Keeps one process-wide monitor that subscribes to the portal's SettingChanged signal and caches
 * the dark preference between changes. Caching starts only once start() has subscribed. Each
 * color-scheme change clears the cache and emits changed(), so the next prefersDark() asks the
 * portal again.
 */
#include "platform/AppearanceMonitor.h"

#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>

AppearanceMonitor &AppearanceMonitor::shared()
{
    // Created on first use and never deleted.
    static AppearanceMonitor *instance = new AppearanceMonitor;
    return *instance;
}

void AppearanceMonitor::start()
{
    if (m_subscribed)
        return;
    // Until a subscription stands, every read asks the portal, so no change can be missed.
    m_subscribed = QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                      QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"), this,
                                                      SLOT(settingChanged(QDBusMessage)));
}

bool AppearanceMonitor::prefersDark()
{
    if (!m_subscribed)
        return Appearance::prefersDark();
    if (!m_prefersDark)
        m_prefersDark = Appearance::prefersDark();
    return *m_prefersDark;
}

void AppearanceMonitor::settingChanged(const QDBusMessage &signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // Only the appearance namespace's color-scheme key matters. Other settings are ignored, and so
    // are messages with too few arguments, for which value() yields an empty string.
    if (arguments.value(0).toString() != QLatin1String("org.freedesktop.appearance")
        || arguments.value(1).toString() != QLatin1String("color-scheme"))
        return;
    m_prefersDark.reset();
    emit changed();
}
