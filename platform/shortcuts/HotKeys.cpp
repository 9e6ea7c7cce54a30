/*
 * Takes key combinations system-wide by one of two means, chosen once at construction. With an X11
 * connection, passive key grabs on the root window are stored in m_grabs and matched in
 * nativeEventFilter. Without one, a GlobalShortcutsPortal is fed from m_bindings, and its state
 * decides what means() reports. Actions never run inside event or signal handling: each is queued
 * on the object, so an action may register or unregister combinations. m_suspended serves both
 * paths, and on X11 it also decides whether the grabs are held.
 */
#include "platform/shortcuts/HotKeys.h"

#include "platform/shortcuts/GlobalShortcutsPortal.h"
#include "platform/shortcuts/KeyNames.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Lock keys change an event's state without changing what the user meant, so each grab is made with and without
// them.
constexpr quint16 numLock = XCB_MOD_MASK_2;
constexpr quint16 capsLock = XCB_MOD_MASK_LOCK;
// Each combination takes four grabs per key code: plain, with Num Lock, with Caps Lock, and with
// both.
constexpr quint16 lockVariants[] = {0, numLock, capsLock, numLock | capsLock};
// These are the masks x11Modifiers produces. Masking an event's state with them drops the lock
// bits, so a press made with Num Lock on still matches.
constexpr quint16 meaningfulModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t *connection()
{
    // The result is null when the application is not on X11, which selects the portal path.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    // The first screen's root window; grabs there catch the keys whichever window has the focus.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    // Alt maps to Mod1 and Meta to Mod4. Any other modifier, such as Keypad, adds nothing to the
    // mask.
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::vector<quint8> keyCodes(xcb_connection_t *connection, xcb_keysym_t symbol)
{
    std::vector<quint8> codes;
    const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    // A symbol of 0, for a Qt key that KeyNames cannot name, yields no codes, so registerHotKey
    // fails.
    if (!symbols || symbol == 0)
        return codes;
    xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols.get(), symbol);
    // The returned array ends with XCB_NO_SYMBOL and is freed with std::free. A symbol found on
    // several keys gives several codes, and each is grabbed.
    for (xcb_keycode_t *code = found; code && *code != XCB_NO_SYMBOL; ++code)
        codes.push_back(*code);
    std::free(found);
    return codes;
}

}

HotKeys::HotKeys()
{
    // On X11 no portal is made. Every method tests whether m_portal is null to choose the X11
    // path.
    if (connection())
        return;
    m_portal = new GlobalShortcutsPortal(QDBusConnection::sessionBus(), this);
    connect(m_portal, &GlobalShortcutsPortal::activated, this, &HotKeys::portalActivated);
    connect(m_portal, &GlobalShortcutsPortal::stateChanged, this, [this](GlobalShortcutsPortal::State state) {
        if (state == GlobalShortcutsPortal::State::Missing)
            m_bindings.clear();
        emit meansChanged();
    });
    m_portal->probe();
}

HotKeys &HotKeys::shared()
{
    // Built on the first call, with the native event filter installed once along with it. A
    // QCoreApplication must exist by then.
    static HotKeys *hotKeys = [] {
        auto *created = new HotKeys;
        QCoreApplication::instance()->installNativeEventFilter(created);
        return created;
    }();
    return *hotKeys;
}

HotKeys::Means HotKeys::means() const
{
    if (!m_portal)
        return Means::X11;
    switch (m_portal->state()) {
    case GlobalShortcutsPortal::State::Available:
        return Means::Portal;
    case GlobalShortcutsPortal::State::Missing:
        return Means::None;
    default:
        // Unknown and Probing both read as Probing.
        return Means::Probing;
    }
}

bool HotKeys::available() const
{
    return means() != Means::None;
}

bool HotKeys::registerHotKey(QKeyCombination combination, const QString &description, Action action)
{
    if (m_portal) {
        // While Probing, a registration succeeds and is stored, and the portal binds it once it
        // answers. A combination that has no trigger text is refused.
        if (means() == Means::None || KeyNames::portalTrigger(combination).isEmpty())
            return false;
        // A repeated combination replaces the description and action, and the whole set is rebound
        // a moment later.
        m_bindings[combination.toCombined()] = {description, std::move(action)};
        bindThroughPortalLater();
        return true;
    }
    const auto known = m_grabs.find(combination.toCombined());
    if (known != m_grabs.end()) {
        // The grab already held stays as it was; only the action changes.
        known->second.action = std::move(action);
        return true;
    }
    xcb_connection_t *x11 = connection();
    Grab wanted{keyCodes(x11, KeyNames::keySymbol(combination.key())), x11Modifiers(combination.keyboardModifiers()),
                std::move(action)};
    // While suspended, the grab is stored without being taken. setSuspended(false) takes it later
    // and drops it if it is refused.
    if (wanted.keyCodes.empty() || (!m_suspended && !grab(wanted)))
        return false;
    m_grabs.emplace(combination.toCombined(), std::move(wanted));
    return true;
}

void HotKeys::unregisterHotKey(QKeyCombination combination)
{
    if (m_portal) {
        // Only an actual removal causes the set to be rebound.
        if (m_bindings.erase(combination.toCombined()) > 0)
            bindThroughPortalLater();
        return;
    }
    const auto known = m_grabs.find(combination.toCombined());
    if (known == m_grabs.end())
        return;
    // A suspended grab holds no keys, so there is nothing to release.
    if (!m_suspended)
        ungrab(known->second);
    m_grabs.erase(known);
}

bool HotKeys::isRegistered(QKeyCombination combination) const
{
    return m_portal ? m_bindings.count(combination.toCombined()) > 0 : m_grabs.count(combination.toCombined()) > 0;
}

// On X11 the keys are given back to the system meanwhile: a grabbed press would not reach the focused window at
// all. The portal's desktop keeps its keys; their presses are only ignored.
void HotKeys::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (m_portal)
        return;
    // held++ moves past an entry before it is ungrabbed, and erase returns the entry after a
    // refused one, so the loop stays valid while it removes entries.
    for (auto held = m_grabs.begin(); held != m_grabs.end();) {
        if (suspended)
            ungrab(held++->second);
        else if (grab(held->second))
            ++held;
        else
            held = m_grabs.erase(held);  // another program took the combination meanwhile
    }
}

// Each binding opens a session with the desktop, so the registrations of one moment (those of start-up, a
// recorded shortcut replacing another) go together.
void HotKeys::bindThroughPortalLater()
{
    if (m_bindingScheduled)
        return;
    m_bindingScheduled = true;
    // A zero timeout runs after the current event handling, so several registrations in a row
    // become one bind() call and one session. The flag keeps to one pending call.
    QTimer::singleShot(0, this, &HotKeys::bindThroughPortal);
}

void HotKeys::bindThroughPortal()
{
    m_bindingScheduled = false;
    QList<GlobalShortcutsPortal::Shortcut> shortcuts;
    for (const auto &[combined, binding] : m_bindings) {
        const QString trigger = KeyNames::portalTrigger(QKeyCombination::fromCombined(combined));
        // The trigger text serves as both the id and the preferred trigger; Ctrl+Alt+U gives
        // "CTRL+ALT+u" for both.
        shortcuts.append({trigger, binding.description, trigger});
    }
    m_portal->bind(shortcuts);
}

// A shortcut's id is its trigger, so a recorded combination is a new shortcut to the desktop, which then offers
// the recorded keys rather than those the user chose for an earlier combination.
void HotKeys::portalActivated(const QString &id)
{
    if (m_suspended)
        return;
    // The id is mapped back by recomputing each binding's trigger until one equals it.
    for (const auto &[combined, binding] : m_bindings) {
        if (KeyNames::portalTrigger(QKeyCombination::fromCombined(combined)) != id)
            continue;
        // Later, so that an action may change the registrations.
        QMetaObject::invokeMethod(this, binding.action, Qt::QueuedConnection);
        return;
    }
}

// All variants or none: a grab another program already holds is refused as a whole.
bool HotKeys::grab(Grab &grab)
{
    xcb_connection_t *x11 = connection();
    const xcb_window_t root = rootWindow(x11);
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint8 code : grab.keyCodes) {
        // All requests are sent first and their errors checked afterwards, so the round trips
        // overlap. A key with two codes makes eight requests.
        for (const quint16 locks : lockVariants)
            cookies.push_back(xcb_grab_key_checked(x11, 1, root, grab.modifiers | locks, code, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(x11, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Releasing every variant also undoes those that did succeed, so no partial grab remains.
    if (refused)
        ungrab(grab);
    return !refused;
}

void HotKeys::ungrab(const Grab &grab)
{
    xcb_connection_t *x11 = connection();
    const xcb_window_t root = rootWindow(x11);
    for (const quint8 code : grab.keyCodes) {
        for (const quint16 locks : lockVariants)
            xcb_ungrab_key(x11, code, root, grab.modifiers | locks);
    }
    // Unchecked requests are only queued, so the flush sends them now.
    xcb_flush(x11);
}

bool HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // While suspended, presses pass on untouched; on X11 no grabs are held then anyway.
    if (m_suspended || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client. Masking it off treats such presses like
    // real ones.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    const quint16 modifiers = press->state & meaningfulModifiers;
    for (const auto &[combined, grab] : m_grabs) {
        // The modifiers must be equal once the lock bits are removed, so Ctrl+Shift+U does not
        // fire a Ctrl+U grab.
        const bool matches = grab.modifiers == modifiers
            && std::find(grab.keyCodes.begin(), grab.keyCodes.end(), press->detail) != grab.keyCodes.end();
        if (!matches)
            continue;
        // Later, so that an action may change the registrations.
        QMetaObject::invokeMethod(this, grab.action, Qt::QueuedConnection);
        // Returning true consumes the press, so Qt does not deliver it as well.
        return true;
    }
    return false;
}
