/*
 * Keeps one cached dark preference for the whole program. start subscribes to the portal's
 * SettingChanged signal and then requests the current value without waiting. The first answer and
 * every later signal update the cache and emit changed. Until a subscription stands, each read
 * asks the portal.
 */
#include "platform/desktop/AppearanceMonitor.h"

#include "platform/desktop/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

AppearanceMonitor &AppearanceMonitor::shared()
{
    // The instance is allocated once and never deleted, so it outlives any code that reads it late
    // in shutdown.
    static AppearanceMonitor *instance = new AppearanceMonitor;
    return *instance;
}

void AppearanceMonitor::start()
{
    if (m_subscribed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_subscribed = bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"),
                               QStringLiteral("/org/freedesktop/portal/desktop"),
                               QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"),
                               this, SLOT(settingChanged(QDBusMessage)));
    // A failed connection leaves m_subscribed false, so a later start tries again and prefersDark
    // keeps asking the portal.
    if (!m_subscribed)
        return;
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(Appearance::readCall()), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        take(Appearance::prefersDark(call->reply()));
    });
}

bool AppearanceMonitor::prefersDark()
{
    // Until a subscription stands, every read asks the portal, so no change can be missed.
    return m_subscribed ? m_prefersDark : Appearance::prefersDark();
}

void AppearanceMonitor::settingChanged(const QDBusMessage &signal)
{
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.value(0).toString() != QLatin1String("org.freedesktop.appearance")
        || arguments.value(1).toString() != QLatin1String("color-scheme"))
        return;
    // Unlike take, a matching signal always emits changed, even when the value stays the same.
    m_prefersDark = Appearance::isDark(arguments.value(2));
    emit changed();
}

void AppearanceMonitor::take(bool prefersDark)
{
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    emit changed();
}
