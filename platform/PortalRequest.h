#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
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
    struct Answer {
        uint response = 2;  // 0 done, 1 cancelled by the user, 2 ended otherwise
        QVariantMap results;
        QString error;  // why the call itself failed: no portal, a malformed or refused call
    };
    using Answered = std::function<void(const Answer &)>;

    static const QString service;
    static const QString path;

    // A fresh, unguessable token for the "handle_token" or "session_handle_token" option of a call.
    static QString newToken();
    // The path of this connection's request ("request") or session ("session") made with the token.
    static QString handlePath(const QDBusConnection &bus, const QString &kind, const QString &token);
    // Sends the call, whose options carry token as "handle_token". answered runs once, on this thread, unless
    // context is deleted first; the request is then closed, which ends any dialog it opened.
    static void send(const QDBusConnection &bus, const QDBusMessage &call, const QString &token, Answered answered,
                     QObject *context);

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
