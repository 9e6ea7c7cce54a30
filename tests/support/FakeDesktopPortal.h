#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <functional>

// The desktop portal's object as xdg-desktop-portal 1.16 documents it, on a bus of the test's own: with the
// org.freedesktop.portal.GlobalShortcuts interface (version 1) as a KDE Plasma session has it, or without, as on
// GNOME; with org.freedesktop.portal.ScreenCast (version 4, monitors and windows) while screenCast is set. Strict
// about calls: the argument signatures, the option types, tokens that are valid object path elements, sessions
// that exist and belong to the caller and to the interface called, one binding per session, shortcuts with an
// id, a description and a trigger of the shortcuts specification, a screen cast's steps in their order. A refused
// call gets an error reply and is listed in refusals(). Answers come as the portal gives them: the call returns
// the request's path, the Response signal follows on it, sent to the caller.
class FakeDesktopPortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString trigger;
    };
    struct Session {
        QString owner;  // the caller's unique name
        QString interface;
        bool bound = false;
        QList<Shortcut> shortcuts;
        bool sourcesSelected = false;
        bool started = false;
    };
    // The PipeWire node of the monitor a screen cast shares.
    static constexpr quint32 streamNode = 42;

    FakeDesktopPortal(QDBusConnection bus, bool withShortcuts);
    // Takes the portal's name and object on the bus.
    bool publish();
    // The portal of this test program: a private session bus of its own, started now, with the portal on a
    // connection apart from the program's, as a desktop has it. Null without dbus-daemon.
    static FakeDesktopPortal *startOnPrivateSessionBus(bool withShortcuts);
    // Shortcuts as a caller passes them (a(sa{sv})), for calls a test makes by hand.
    static QVariant shortcutList(const QList<std::pair<QString, QVariantMap>> &entries);

    // What the user answers to the next bindings: 0 binds, 1 declines.
    uint bindResponse = 0;
    // Whether a screen-cast back end is installed, and what the user answers when asked to share a monitor.
    bool screenCast = true;
    uint startResponse = 0;
    // The monitors the next screen casts share, one each, as the stream's position and size; without, a stream of
    // 1280x720 at no position.
    QList<QRect> sharedMonitors;
    // The options of the last SelectSources, and the restore token the last started screen cast handed out.
    QVariantMap selectedSources;
    QString restoreToken;
    // Sessions by path: those open now.
    const QMap<QString, Session> &sessions() const { return m_sessions; }
    int sessionsCreated() const { return m_created; }
    QStringList refusals() const { return m_refusals; }
    // The user presses the trigger: Activated for each shortcut of an open, bound session that has it; returns
    // how many.
    int press(const QString &trigger);
    // Waits until what the portal sent to the receiving connection so far has reached the receivers there: one
    // sender's messages come in order, so once a mark sent now has come, every press before it has too.
    bool waitForDelivery(QDBusConnection receiver);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

signals:
    // After every call answered, and every Response sent.
    void called(const QString &member);

private slots:
    void markArrived(const QDBusMessage &mark);

private:
    bool refuse(const QDBusMessage &message, const QString &error, const QString &why);
    bool getProperty(const QDBusMessage &message);
    bool getAllProperties(const QDBusMessage &message);
    bool createSession(const QDBusMessage &message);
    bool selectSources(const QDBusMessage &message);
    bool startScreenCast(const QDBusMessage &message);
    bool openPipeWireRemote(const QDBusMessage &message);
    // The caller's session of interface named by the call's first argument; null (with the refusal sent) when
    // there is none.
    Session *sessionOf(const QDBusMessage &message, const QString &interface);
    bool bindShortcuts(const QDBusMessage &message);
    bool closeSession(const QDBusMessage &message);
    bool closeRequest(const QDBusMessage &message);
    // The request's path for the caller's options, or empty (with the refusal sent) when its token is malformed.
    QString requestPath(const QDBusMessage &message, const QVariantMap &options);
    // Sends the Response a moment after the call's reply, once answering has run.
    void respondLater(const QDBusMessage &message, const QString &requestPath, uint response,
                      const QVariantMap &results, const std::function<void()> &answering = {});

    QDBusConnection m_bus;
    bool m_withShortcuts;
    QMap<QString, Session> m_sessions;
    QSet<QString> m_pendingRequests;
    QStringList m_refusals;
    int m_created = 0;
    int m_restoreTokens = 0;
    int m_marksSent = 0;
    int m_lastMarkArrived = 0;
};
