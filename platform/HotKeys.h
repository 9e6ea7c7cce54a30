#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QObject>

#include <functional>
#include <map>
#include <vector>

// System-wide hot keys: key grabs on the X11 root window, so a combination reaches this program whichever window
// has the focus. No Wayland client can take keys this way; there every registration fails.
class HotKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static HotKeys &shared();
    // Whether this session lets a program take keys system-wide (X11 only).
    static bool available();

    // Takes the combination system-wide; pressing it runs the action later on the main thread. Registering a
    // combination again only replaces its action. False when the system refuses (another program holds it) or
    // cannot (no X11, a key that no key of the keyboard produces).
    bool registerHotKey(QKeyCombination combination, Action action);
    void unregisterHotKey(QKeyCombination combination);
    bool isRegistered(QKeyCombination combination) const;
    // While suspended, the registered combinations are ordinary keys that reach the focused window, so that a
    // shortcut recorder can take one; registering meanwhile takes effect when the suspension ends, and a
    // combination another program took meanwhile is then no longer registered.
    void setSuspended(bool suspended);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        std::vector<quint8> keyCodes;
        quint16 modifiers = 0;
        Action action;
    };

    HotKeys();
    bool grab(Grab &grab);
    void ungrab(const Grab &grab);

    std::map<int, Grab> m_grabs;
    bool m_suspended = false;
};
