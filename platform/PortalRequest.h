#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <functional>

// One call to the desktop portal whose answer comes later as the Response signal of a request object
// (org.freedesktop.portal.Request). The request goes with its context: once that is deleted nothing is answered.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    // The portal's response codes; any other is a failure of the desktop's.
    enum Response : uint { Success = 0, Cancelled = 1, Failed = 2 };
    // error: the call itself failed (no portal, no such interface), response and results mean nothing then.
    using Answered = std::function<void(uint response, const QVariantMap &results, const QDBusError &error)>;

    // Calls method of interface on the portal with arguments followed by options, which get the request's
    // "handle_token".
    static void send(const QDBusConnection &bus, const QString &interface, const QString &method,
                     const QVariantList &arguments, QVariantMap options, QObject *context, Answered answered);

    // No answer comes any more.
    void cancel();

    static const QString service;
    static const QString path;

private slots:
    void responded(const QDBusMessage &response);

private:
    PortalRequest(const QDBusConnection &bus, Answered answered, QObject *context);
    void answer(uint response, const QVariantMap &results, const QDBusError &error);

    QDBusConnection m_bus;
    Answered m_answered;
    QString m_path;
};
