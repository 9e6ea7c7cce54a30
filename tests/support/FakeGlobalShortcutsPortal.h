#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

// The desktop portal's object as xdg-desktop-portal 1.16 documents it, on a bus of the test's own: with the
// org.freedesktop.portal.GlobalShortcuts interface (version 1) as a KDE Plasma session has it, or without, as on
// GNOME. Strict about calls: the argument signatures, the option types, tokens that are valid object path
// elements, sessions that exist and belong to the caller, one binding per session, shortcuts with an id, a
// description and a trigger of the shortcuts specification. A refused call gets an error reply and is listed in
// refusals(). Answers come as the portal gives them: the call returns the request's path, the Response signal
// follows on it, sent to the caller.
class FakeGlobalShortcutsPortal : public QDBusVirtualObject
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
        bool bound = false;
        QList<Shortcut> shortcuts;
    };

    FakeGlobalShortcutsPortal(QDBusConnection bus, bool withShortcuts);
    // Takes the portal's name and object on the bus.
    bool publish();
    // The portal of this test program: a private session bus of its own, started now, with the portal on a
    // connection apart from the program's, as a desktop has it. Null without dbus-daemon.
    static FakeGlobalShortcutsPortal *startOnPrivateSessionBus(bool withShortcuts);
    // Shortcuts as a caller passes them (a(sa{sv})), for calls a test makes by hand.
    static QVariant shortcutList(const QList<std::pair<QString, QVariantMap>> &entries);

    // What the user answers to the next bindings: 0 binds, 1 declines.
    uint bindResponse = 0;
    // Sessions by path: those open now.
    const QMap<QString, Session> &sessions() const { return m_sessions; }
    int sessionsCreated() const { return m_created; }
    QStringList refusals() const { return m_refusals; }
    // The user presses the trigger: Activated for each shortcut of an open, bound session that has it; returns
    // how many.
    int press(const QString &trigger);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

signals:
    // After every call answered, and every Response sent.
    void called(const QString &member);

private:
    bool refuse(const QDBusMessage &message, const QString &error, const QString &why);
    bool getProperty(const QDBusMessage &message);
    bool createSession(const QDBusMessage &message);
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
};
