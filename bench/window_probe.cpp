// Times a window of another program as a user sees it, on the X server: clicks or types through XTEST and watches
// the window's pixels until they settle. A step's time runs from the click or key press to the window's final paint
// (its top rows, where a text field's cursor blinks, left out): the last change before it stayed unchanged for
// 400 ms, so a list that fills in steps with short pauses between them is timed to its last step, not to a pause.
// The click at X Y opens the window of that title; a click into its top rows then gives the text field there the
// keyboard, and each key (an X keysym) is typed into it.
//   window_probe TITLE SKIP_TOP X Y [KEYSYM]...
// Prints one line per step: "click MS" or "key KEYSYM MS"; exits 1 when a window or a change never came.
#include "platform/desktop/XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Long enough for a typed key to reach the field once the click gave it the keyboard.
constexpr auto settled = std::chrono::milliseconds(400);
// Longer than any pause between the paints of one step.
constexpr auto finalPaint = std::chrono::milliseconds(400);
constexpr auto patience = std::chrono::seconds(20);

class Screen
{
public:
    Screen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection)) {
            std::fprintf(stderr, "no X display\n");
            std::exit(1);
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~Screen()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    // A viewable top-level window of this title.
    std::optional<xcb_window_t> window(const std::string &title) const
    {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (viewable(children[i]) && name(children[i]) == title)
                return children[i];
        }
        return std::nullopt;
    }

    // The window's pixels below its top rows; empty when it cannot be read.
    std::vector<uint8_t> pixels(xcb_window_t window, int skipTop) const
    {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        if (!geometry || geometry->height <= skipTop)
            return {};
        const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(skipTop), geometry->width,
                          uint16_t(geometry->height - skipTop), ~0u),
            nullptr));
        if (!image)
            return {};
        const uint8_t *data = xcb_get_image_data(image.get());
        return {data, data + xcb_get_image_data_length(image.get())};
    }

    // The middle of the window's top rows, on the screen.
    std::pair<int, int> topMiddle(xcb_window_t window, int topRows) const
    {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
        if (!geometry || !origin)
            return {0, 0};
        return {origin->dst_x + geometry->width / 2, origin->dst_y + topRows / 2};
    }

    void click(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    void key(xcb_keysym_t symbol)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        if (!codes || *codes == XCB_NO_SYMBOL) {
            std::fprintf(stderr, "no key for keysym 0x%x\n", symbol);
            std::exit(1);
        }
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, *codes, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *codes, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(codes);
        sync();
    }

private:
    // The fake input has reached the server when the reply to a later request comes.
    void sync() const
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    bool viewable(xcb_window_t window) const
    {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::string name(xcb_window_t window) const
    {
        const XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (!property)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(property.get())),
                size_t(xcb_get_property_value_length(property.get()))};
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
};

double millisecondsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Polls the window until it has not changed for finalPaint; the time of its last change, nullopt when it never
// changed from before.
std::optional<Clock::time_point> lastChange(const Screen &screen, xcb_window_t window, int skipTop,
                                            std::vector<uint8_t> before, Clock::time_point start)
{
    std::optional<Clock::time_point> changed;
    for (Clock::time_point now = Clock::now(); now - start < patience; now = Clock::now()) {
        if (changed && now - *changed > finalPaint)
            return changed;
        std::vector<uint8_t> shown = screen.pixels(window, skipTop);
        if (shown != before) {
            changed = now;
            before = std::move(shown);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return changed;
}

}

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_probe TITLE SKIP_TOP X Y [KEYSYM]...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string title = argv[1];
    const int skipTop = std::atoi(argv[2]);
    Screen screen;

    const Clock::time_point clicked = Clock::now();
    screen.click(std::atoi(argv[3]), std::atoi(argv[4]));
    std::optional<xcb_window_t> window;
    while (!(window = screen.window(title)) && Clock::now() - clicked < patience)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    const std::optional<Clock::time_point> opened =
        window ? lastChange(screen, *window, skipTop, {}, clicked) : std::nullopt;
    if (!opened) {
        std::fprintf(stderr, "no window \"%s\" came\n", title.c_str());
        return 1;
    }
    std::printf("click %.1f\n", millisecondsSince(clicked, *opened));
    const auto [fieldX, fieldY] = screen.topMiddle(*window, skipTop);
    screen.click(fieldX, fieldY);
    std::this_thread::sleep_for(settled);

    for (int i = 5; i < argc; ++i) {
        const auto symbol = xcb_keysym_t(std::strtoul(argv[i], nullptr, 0));
        std::vector<uint8_t> before = screen.pixels(*window, skipTop);
        const Clock::time_point pressed = Clock::now();
        screen.key(symbol);
        const std::optional<Clock::time_point> answered = lastChange(screen, *window, skipTop, std::move(before), pressed);
        if (!answered) {
            std::fprintf(stderr, "key %s changed nothing\n", argv[i]);
            return 1;
        }
        std::printf("key %s %.1f\n", argv[i], millisecondsSince(pressed, *answered));
    }
    return 0;
}
