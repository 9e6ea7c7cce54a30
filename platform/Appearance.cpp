/*
 * Reads the desktop's colour-scheme preference with one blocking call to the settings portal's
 * Read method, then unwraps the nested variant it answers. A failure, a timeout or an empty reply
 * all read as a light preference.
 */
#include "platform/Appearance.h"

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
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Settings"),
                                                       QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the calling thread for at most portalTimeoutMs. A missing or slow portal gives an
    // error reply, which is handled below as not dark.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // 1 means "prefer dark".
    return unwrap(reply.arguments().first()).toUInt() == 1;
}
