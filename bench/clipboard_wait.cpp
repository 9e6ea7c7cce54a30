// Waits until the X clipboard holds a text that contains the one given, woken by the server when the clipboard
// changes hands: the end of the runs timed until a link is on the clipboard. Polling the clipboard instead (a
// process or two every few milliseconds) took CPU from the very programs being timed.
//   clipboard_wait TEXT [SECONDS]
// Prints "ready" once it watches and "copied" when the text is there; exits 1 when the display goes away or after
// SECONDS (120 unless given).
#include "platform/desktop/XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class ClipboardWatch
{
public:
    ClipboardWatch() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            quit("no X display");
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
        m_utf8 = atom("UTF8_STRING");
        m_property = atom("FW_CLIPBOARD_WAIT");
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            quit("no XFIXES extension");
        m_ownerChanged = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        // The server answers no XFIXES request before the version is agreed.
        XcbReply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        requestText();
        // A round trip: the server has taken the requests above before "ready" goes out.
        XcbReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ClipboardWatch() { xcb_disconnect(m_connection); }

    // True once the clipboard's text contains the one wanted; false when the display is gone or time ran out.
    bool waitFor(const std::string &wanted, Clock::time_point deadline)
    {
        pollfd display{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == m_ownerChanged)
                    requestText();
                else if (type == XCB_SELECTION_NOTIFY && text().find(wanted) != std::string::npos)
                    return true;
            }
            if (xcb_connection_has_error(m_connection))
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            poll(&display, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        }
        return false;
    }

private:
    [[noreturn]] static void quit(const char *why)
    {
        std::fprintf(stderr, "%s\n", why);
        std::exit(1);
    }

    xcb_atom_t atom(const char *name) const
    {
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        if (!reply)
            quit("no atom");
        return reply->atom;
    }

    // The owner answers with a SelectionNotify once the text is in the property.
    void requestText() const
    {
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Links are short: one read without the incremental protocol.
    std::string text() const
    {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 1, m_window, m_property, XCB_ATOM_ANY, 0, 1 << 16), nullptr));
        if (!reply)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(reply.get())),
                static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_property = 0;
    uint8_t m_ownerChanged = 0;
};

}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: clipboard_wait TEXT [SECONDS]\n");
        return 2;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 120);
    ClipboardWatch watch;
    std::printf("ready\n");
    std::fflush(stdout);
    if (!watch.waitFor(argv[1], deadline))
        return 1;
    std::printf("copied\n");
    return 0;
}
