#include "platform/desktop/X11DragWatch.h"

#include "platform/desktop/XcbReply.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t leftButton = 1;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto reply = xcbOwned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}

struct X11DragWatch::Connection
{
    ~Connection()
    {
        notifier.reset();
        xcb_disconnect(connection);
    }

    xcb_connection_t *connection = nullptr;
    uint8_t xfixesFirstEvent = 0;
    uint8_t xinputOpcode = 0;
    xcb_atom_t typeList = XCB_ATOM_NONE;
    xcb_atom_t uriList = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
};

X11DragWatch::X11DragWatch(QObject *parent) : QObject(parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    int screenNumber = 0;
    auto connection = std::make_unique<Connection>();
    connection->connection = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t *c = connection->connection;
    if (xcb_connection_has_error(c))
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xfixes || !xfixes->present || !xinput || !xinput->present)
        return;
    const auto xfixesVersion = xcbOwned(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
    // From XInput 2.1 on raw events reach the root window during other clients' grabs, as a drag's is.
    const auto xinputVersion =
        xcbOwned(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!xfixesVersion || !xinputVersion ||
        std::pair(xinputVersion->major_version, xinputVersion->minor_version) < std::pair<uint16_t, uint16_t>(2, 1))
        return;
    connection->xfixesFirstEvent = xfixes->first_event;
    connection->xinputOpcode = xinput->major_opcode;
    connection->typeList = internAtom(c, "XdndTypeList");
    connection->uriList = internAtom(c, "text/uri-list");

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    xcb_xfixes_select_selection_input(c, root, internAtom(c, "XdndSelection"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } rawRelease = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(c, root, 1, &rawRelease.head);
    xcb_flush(c);

    connection->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, &X11DragWatch::readEvents);
    m_connection = std::move(connection);
}

X11DragWatch::~X11DragWatch() = default;

bool X11DragWatch::isAvailable() const
{
    return m_connection != nullptr;
}

void X11DragWatch::readEvents()
{
    xcb_connection_t *c = m_connection->connection;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        const auto freed = xcbOwned(event);
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_connection->xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            m_dragOwner = notify->owner;
            if (notify->owner != XCB_WINDOW_NONE)
                emit dragStarted(offersFiles(notify->owner));
        } else if (type == XCB_GE_GENERIC) {
            const auto *raw = reinterpret_cast<const xcb_input_raw_button_release_event_t *>(event);
            if (raw->extension == m_connection->xinputOpcode && raw->event_type == XCB_INPUT_RAW_BUTTON_RELEASE &&
                raw->detail == leftButton)
                emit leftButtonReleased();
        }
    }
}

bool X11DragWatch::dragOffersFiles() const
{
    return !m_connection || m_dragOwner == XCB_WINDOW_NONE || offersFiles(m_dragOwner);
}

// Sources with more than three types list them on their window; the others name them only to the window under
// the pointer, so their drags count as possible file drags.
bool X11DragWatch::offersFiles(unsigned owner) const
{
    xcb_connection_t *c = m_connection->connection;
    const auto reply = xcbOwned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner, m_connection->typeList, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) == 0)
        return true;
    const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(types, types + count, m_connection->uriList) != types + count;
}
