#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QObject>

#include <functional>
#include <map>
#include <vector>

class GlobalShortcutsPortal;

// System-wide hot keys, so that a combination reaches this program whichever window has the focus: key grabs on
// the X11 root window, or, where no program can take keys itself (Wayland), the desktop portal's global shortcuts
// where the desktop offers them (KDE Plasma does, GNOME 43 does not).
class HotKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    // How this session lets a program take keys; Probing while the portal has not yet answered.
    enum class Means { X11, Portal, Probing, None };

    static HotKeys &shared();
    Means means() const;
    // Whether keys can be taken system-wide, or may be once the portal answers.
    bool available() const;

    // Takes the combination system-wide; pressing it runs the action later on the main thread. Registering a
    // combination again only replaces its action. False when the system refuses (another program holds it) or
    // cannot (no means, a key that no key of the keyboard produces). Through the portal the desktop binds it a
    // moment later, under the description, and may let the user choose other keys for it.
    bool registerHotKey(QKeyCombination combination, const QString &description, Action action);
    void unregisterHotKey(QKeyCombination combination);
    bool isRegistered(QKeyCombination combination) const;
    // While suspended, the registered combinations run nothing, and on X11 they are ordinary keys that reach the
    // focused window, so that a shortcut recorder can take one; registering meanwhile takes effect when the
    // suspension ends, and a combination another program took meanwhile is then no longer registered.
    void setSuspended(bool suspended);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void meansChanged();

private:
    struct Grab {
        std::vector<quint8> keyCodes;
        quint16 modifiers = 0;
        Action action;
    };
    struct Binding {
        QString description;
        Action action;
    };

    HotKeys();
    bool grab(Grab &grab);
    void ungrab(const Grab &grab);
    void bindThroughPortalLater();
    void bindThroughPortal();
    void portalActivated(const QString &id);

    std::map<int, Grab> m_grabs;
    // Through the portal: the combinations wanted, bound together a moment after the last change.
    std::map<int, Binding> m_bindings;
    GlobalShortcutsPortal *m_portal = nullptr;
    bool m_bindingScheduled = false;
    bool m_suspended = false;
};
