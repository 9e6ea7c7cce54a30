/*
 * Stands in for the desktop's settings portal on the private session bus: shared() creates one
 * instance on its first call, registers it on the bus and keeps null if that fails. Read answers
 * only the colour scheme, from m_dark, and setDark changes it and sends the SettingChanged signal.
 */
#include "tests/menubar/status/FakeAppearancePortal.h"

#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

uint colourScheme(bool dark)
{
    return dark ? 1 : 2;  // 1 prefers dark, 2 prefers light
}

}

FakeAppearancePortal *FakeAppearancePortal::shared()
{
    // Runs once; a failed start is kept as null, so later calls do not try again.
    static FakeAppearancePortal *portal = [] {
        auto *candidate = new FakeAppearancePortal;
        if (candidate->start())
            return candidate;
        delete candidate;
        return static_cast<FakeAppearancePortal *>(nullptr);
    }();
    return portal;
}

bool FakeAppearancePortal::start()
{
    if (!PrivateSessionBus::available())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the service name is taken; the first step that fails makes the
    // start fail.
    return bus.isConnected() && bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(service);
}

void FakeAppearancePortal::setDark(bool dark)
{
    m_dark = dark;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(colourScheme(dark)));
    QDBusConnection::sessionBus().send(signal);
}

QDBusVariant FakeAppearancePortal::Read(const QString &group, const QString &key)
{
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colourScheme(m_dark))));
    // Any other setting is answered with an empty variant.
    return QDBusVariant(QVariant());
}
