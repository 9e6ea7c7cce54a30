#include "platform/desktop/X11DragWatch.h"

#include "platform/desktop/XcbReply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t leftButton = 1;

xcb_intern_atom_cookie_t internAtom(xcb_connection_t *connection, const char *name)
{
    return xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    const auto reply = xcbOwned(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}

X11DragWatch::X11DragWatch(QObject *parent) : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xfixes || !xfixes->present || !xinput || !xinput->present)
        return;
    // All questions go out at once: one round trip to the server instead of five.
    const auto xfixesCookie = xcb_xfixes_query_version(c, 1, 0);
    const auto xinputCookie = xcb_input_xi_query_version(c, 2, 2);
    const std::array atomCookies{internAtom(c, "XdndSelection"), internAtom(c, "XdndTypeList"),
                                 internAtom(c, "text/uri-list")};
    const auto xfixesVersion = xcbOwned(xcb_xfixes_query_version_reply(c, xfixesCookie, nullptr));
    // From XInput 2.1 on raw events reach the root window during other clients' grabs, as a drag's is.
    const auto xinputVersion = xcbOwned(xcb_input_xi_query_version_reply(c, xinputCookie, nullptr));
    m_dragSelection = atom(c, atomCookies[0]);
    m_typeList = atom(c, atomCookies[1]);
    m_uriList = atom(c, atomCookies[2]);
    if (!xfixesVersion || !xinputVersion ||
        std::pair(xinputVersion->major_version, xinputVersion->minor_version) < std::pair<uint16_t, uint16_t>(2, 1))
        return;
    m_connection = c;
    m_xfixesFirstEvent = xfixes->first_event;
    m_xinputOpcode = xinput->major_opcode;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    selectEvents(true);
}

X11DragWatch::~X11DragWatch()
{
    if (m_connection)
        selectEvents(false);
}

bool X11DragWatch::isAvailable() const
{
    return m_connection != nullptr;
}

// Qt's connection is shared: the root window's XInput mask for all master devices is ours alone, Qt selects its
// own events there for all devices.
void X11DragWatch::selectEvents(bool wanted)
{
    xcb_xfixes_select_selection_input(m_connection, m_root, m_dragSelection,
                                      wanted ? uint32_t(XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER) : 0u);
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } rawRelease = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, wanted ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE) : 0u};
    xcb_input_xi_select_events(m_connection, m_root, 1, &rawRelease.head);
    xcb_flush(m_connection);
}

// Qt passes over both kinds of event, so they are left to it.
bool X11DragWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->window != m_root || notify->selection != m_dragSelection)
            return false;
        m_dragOwner = notify->owner;
        if (notify->owner != XCB_WINDOW_NONE)
            emit dragStarted(offersFiles(notify->owner));
    } else if (type == XCB_GE_GENERIC) {
        const auto *raw = reinterpret_cast<const xcb_input_raw_button_release_event_t *>(event);
        if (raw->extension == m_xinputOpcode && raw->event_type == XCB_INPUT_RAW_BUTTON_RELEASE &&
            raw->detail == leftButton)
            emit leftButtonReleased();
    }
    return false;
}

bool X11DragWatch::dragOffersFiles() const
{
    return !m_connection || m_dragOwner == XCB_WINDOW_NONE || offersFiles(m_dragOwner);
}

// Sources with more than three types list them on their window; the others name them only to the window under
// the pointer, so their drags count as possible file drags.
bool X11DragWatch::offersFiles(unsigned owner) const
{
    const auto reply = xcbOwned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, owner, m_typeList, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) == 0)
        return true;
    const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(types, types + count, m_uriList) != types + count;
}
