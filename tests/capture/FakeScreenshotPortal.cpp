/*
 * Answers each Screenshot call by recording its options and returning the request path that a
 * portal builds from the caller and the handle token. The Response signal on that path follows
 * from the event loop.
 */
#include "tests/capture/FakeScreenshotPortal.h"

#include <QDBusMessage>
#include <QTimer>

FakeScreenshotPortal::FakeScreenshotPortal(QDBusConnection bus) : m_bus(std::move(bus))
{
}

bool FakeScreenshotPortal::publish()
{
    return m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusObjectPath FakeScreenshotPortal::Screenshot(const QString &, const QVariantMap &options)
{
    lastOptions = options;
    // A caller's unique name such as ":1.42" becomes "1_42" in the path.
    QString sender = message().service().mid(1);
    sender.replace('.', '_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, options.value("handle_token").toString());
    // The answer is copied now, so a later change by the test does not alter this reply; the zero
    // timer sends it after the path is returned.
    const Answer given = answer;
    QTimer::singleShot(0, this, [this, path, given] {
        QDBusMessage response = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        response << given.response << given.results;
        m_bus.send(response);
    });
    return QDBusObjectPath(path);
}
