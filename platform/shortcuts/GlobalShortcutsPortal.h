#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

// System-wide shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), where the desktop
// offers it: the program names its shortcuts with a preferred trigger, the desktop binds them (and may let the user
// choose other keys), and tells when one is pressed. A session binds once, so every change of the set binds the
// whole set in a new session and closes the one before.
class GlobalShortcutsPortal : public QObject
{
    Q_OBJECT
public:
    enum class State { Unknown, Probing, Available, Missing };
    struct Shortcut {
        QString id;
        QString description;
        QString trigger;  // as the portal writes triggers: "CTRL+ALT+u"
        bool operator==(const Shortcut &other) const = default;
    };

    explicit GlobalShortcutsPortal(QDBusConnection bus, QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Asks whether the portal has the interface, within a short time so that a missing portal delays nothing.
    void probe();
    State state() const;
    // The shortcuts wanted from now on; bound once the portal answers the probe.
    void bind(const QList<Shortcut> &shortcuts);
    // The session whose shortcuts are bound now; empty while none is.
    QString session() const;

signals:
    void stateChanged(GlobalShortcutsPortal::State state);
    void activated(const QString &id);

private slots:
    void shortcutActivated(const QDBusMessage &signal);
    void sessionClosed(const QDBusMessage &signal);

private:
    void setState(State state);
    void bindAgain();
    void createSession();
    void bindShortcuts(const QString &session, const QList<Shortcut> &shortcuts);
    void closeSession();
    void finishBinding();

    QDBusConnection m_bus;
    State m_state = State::Unknown;
    QList<Shortcut> m_wanted;
    bool m_changed = false;
    bool m_binding = false;  // a session is being made and bound
    QString m_pendingSession;
    QString m_session;
};
