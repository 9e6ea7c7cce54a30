/*
 * Grabs key combinations on the X11 root window through Qt's xcb connection, and runs a registered
 * action when a grabbed press arrives. A Qt key becomes an X key symbol, then every key code that
 * produces it. Each code is grabbed with the combination's modifiers plus each lock-key variant.
 * The shared instance filters native events and matches presses by key code and modifiers. Grabs
 * are kept in a map keyed by the combined Qt combination; suspension releases the grabs but keeps
 * the map.
 */
#include "platform/HotKeys.h"

#include <QGuiApplication>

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
// There are four variants per key code: none, Num Lock, Caps Lock and both. A combination with two
// key codes therefore makes eight grabs.
constexpr quint16 lockVariants[] = {0, numLock, capsLock, numLock | capsLock};
// Only these bits are compared on a press, so lock and other modifier bits in the event state are
// ignored.
constexpr quint16 meaningfulModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t *connection()
{
    // Null without an application or when the platform is not X11. That makes available() false
    // and every registration fail.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    // Uses the first screen's root. The connection must not be null.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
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

// The X key symbol of a Qt key; 0 when there is none.
xcb_keysym_t keySymbol(int key)
{
    // Qt's letter keys are the uppercase codes, while X names the key by its lowercase symbol:
    // Qt::Key_C gives 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(key - Qt::Key_A + 'a');
    // Below this, Qt's keys are the Latin-1 characters, as are the X key symbols.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return xcb_keysym_t(key);
    // F keys are consecutive in both, e.g. Qt::Key_F3 gives 0xffbe + 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + key - Qt::Key_F1);
    static const std::map<int, xcb_keysym_t> special{
        {Qt::Key_Escape, 0xff1b},   {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d},   {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63},
        {Qt::Key_Delete, 0xffff},   {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
        {Qt::Key_Home, 0xff50},     {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
        {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
        {Qt::Key_PageUp, 0xff55},   {Qt::Key_PageDown, 0xff56},
    };
    const auto found = special.find(key);
    return found == special.end() ? 0 : found->second;
}

std::vector<quint8> keyCodes(xcb_connection_t *connection, xcb_keysym_t symbol)
{
    std::vector<quint8> codes;
    const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    if (!symbols || symbol == 0)
        return codes;
    // The returned list ends with XCB_NO_SYMBOL and is heap-allocated, hence the free below.
    // Several codes may produce one symbol.
    xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols.get(), symbol);
    for (xcb_keycode_t *code = found; code && *code != XCB_NO_SYMBOL; ++code)
        codes.push_back(*code);
    std::free(found);
    return codes;
}

}

HotKeys::HotKeys() = default;

HotKeys &HotKeys::shared()
{
    static HotKeys *hotKeys = [] {
        auto *created = new HotKeys;
        QCoreApplication::instance()->installNativeEventFilter(created);
        return created;
    }();
    return *hotKeys;
}

bool HotKeys::available()
{
    return connection() != nullptr;
}

bool HotKeys::registerHotKey(QKeyCombination combination, Action action)
{
    // Keyed by key and modifiers together, so Ctrl+A and Ctrl+Shift+A are separate entries.
    const auto known = m_grabs.find(combination.toCombined());
    if (known != m_grabs.end()) {
        known->second.action = std::move(action);
        return true;
    }
    xcb_connection_t *x11 = connection();
    if (!x11)
        return false;
    Grab wanted{keyCodes(x11, keySymbol(combination.key())), x11Modifiers(combination.keyboardModifiers()),
                std::move(action)};
    // While suspended, the entry is stored ungrabbed and is grabbed when the suspension ends.
    if (wanted.keyCodes.empty() || (!m_suspended && !grab(wanted)))
        return false;
    m_grabs.emplace(combination.toCombined(), std::move(wanted));
    return true;
}

void HotKeys::unregisterHotKey(QKeyCombination combination)
{
    const auto known = m_grabs.find(combination.toCombined());
    if (known == m_grabs.end())
        return;
    if (!m_suspended)
        ungrab(known->second);
    m_grabs.erase(known);
}

bool HotKeys::isRegistered(QKeyCombination combination) const
{
    return m_grabs.count(combination.toCombined()) > 0;
}

// The keys are given back to the system meanwhile: a grabbed press would not reach the focused window at all.
void HotKeys::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    // The iterator advances inside each branch, because erase returns the element that follows.
    for (auto held = m_grabs.begin(); held != m_grabs.end();) {
        if (suspended)
            ungrab(held++->second);
        else if (grab(held->second))
            ++held;
        else
            held = m_grabs.erase(held);  // another program took the combination meanwhile
    }
}

// All variants or none: a grab another program already holds is refused as a whole.
bool HotKeys::grab(Grab &grab)
{
    xcb_connection_t *x11 = connection();
    const xcb_window_t root = rootWindow(x11);
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint8 code : grab.keyCodes) {
        for (const quint16 locks : lockVariants)
            cookies.push_back(xcb_grab_key_checked(x11, 1, root, grab.modifiers | locks, code, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
    }
    // Every cookie is checked, even after a refusal, so every pending reply is collected.
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(x11, cookie)) {
            refused = true;
            std::free(error);
        }
    }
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
    // Ungrab requests are unchecked; the flush sends them now instead of with some later request.
    xcb_flush(x11);
}

bool HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_suspended || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Masks off the top bit, which marks events sent by another client, so those presses match
    // too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // For example, Ctrl+Alt with Num Lock on arrives as Control|Mod1|Mod2 and becomes Control|Mod1
    // here.
    const quint16 modifiers = press->state & meaningfulModifiers;
    for (const auto &[combined, grab] : m_grabs) {
        const bool matches = grab.modifiers == modifiers
            && std::find(grab.keyCodes.begin(), grab.keyCodes.end(), press->detail) != grab.keyCodes.end();
        if (!matches)
            continue;
        // Later, so that an action may change the registrations.
        QMetaObject::invokeMethod(this, grab.action, Qt::QueuedConnection);
        // Returning true consumes the press, so no Qt window also receives it.
        return true;
    }
    return false;
}
