#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// One call of a desktop portal method that answers later, through the Response signal of a request object
// (org.freedesktop.portal.Request). The signal is followed on the path the portal will give the request before the
// call goes out, so that an answer coming at once is not missed, and on the path the portal names, should that
// differ (portals before 0.9).
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    enum Response : uint { Success = 0, Cancelled = 1, Ended = 2 };
    struct Answer {
        uint response = Ended;  // Success, Cancelled by the user, or Ended otherwise
        QVariantMap results;
        QString error;  // why the call itself failed: no portal, a malformed or refused call
    };
    using Answered = std::function<void(const Answer &)>;

    static const QString service;
    static const QString path;

    // A fresh, unguessable token, for example for the "session_handle_token" option of a call.
    static QString newToken();
    // Calls method of interface on the portal with arguments followed by options, to which the request's
    // "handle_token" is added. answered runs once, on this thread, unless context is deleted or the request
    // cancelled first; the request is then closed, which ends any dialog it opened.
    static void send(const QDBusConnection &bus, const QString &interface, const QString &method,
                     const QVariantList &arguments, QVariantMap options, Answered answered, QObject *context);

    // The session a CreateSession answer names; empty when it names none.
    static QString sessionOf(const QVariantMap &results);

    // Nothing is answered any more; the request is closed.
    void cancel();

    ~PortalRequest() override;

private slots:
    void responded(const QDBusMessage &response);

private:
    PortalRequest(QDBusConnection bus, Answered answered, QObject *context);
    void follow(const QString &requestPath);
    void finish(const Answer &answer);

    QDBusConnection m_bus;
    Answered m_answered;
    QStringList m_followed;
    bool m_finished = false;
};
