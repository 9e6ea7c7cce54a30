/*
 * Reads the desktop's color-scheme setting from the settings portal. readCall builds the Read
 * request, prefersDark sends it and blocks on the session bus, and the reply is judged by its
 * first argument once nested variants are unwrapped.
 */
#include "platform/desktop/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

constexpr int portalTimeoutMs = 500;  // a missing portal must not delay start-up

QVariant unwrap(QVariant value)
{
    // The portal answers a variant that may itself hold a variant.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

}

bool Appearance::prefersDark()
{
    // An error reply, or no answer within 500 ms, gives a message that is not a reply, and that
    // reads as light.
    return prefersDark(QDBusConnection::sessionBus().call(readCall(), QDBus::Block, portalTimeoutMs));
}

QDBusMessage Appearance::readCall()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Settings"),
                                                       QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    return call;
}

bool Appearance::prefersDark(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && isDark(reply.arguments().first());
}

bool Appearance::isDark(const QVariant &colorScheme)
{
    // 1 means "prefer dark".
    return unwrap(colorScheme).toUInt() == 1;
}
