// A pointer for a headless wlroots compositor, which has no input device of its own: it exists while this program
// runs and does what each line of its standard input says, in the compositor's layout pixels:
//   move X Y     press     release
// Every line is answered with "ok" once the compositor has taken it.
//   virtual-pointer WIDTH HEIGHT

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// Set by global() during the first roundtrip; it stays null when the compositor advertises no
// manager, which main() checks.
static struct zwlr_virtual_pointer_manager_v1 *manager;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    // Binds version 1 whatever version is offered, so only requests of the protocol's first
    // version may be sent.
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic milliseconds, cut to 32 bits for the protocol's event times; for example, 12 s and
    // 345678901 ns give 12000 + 345 = 12345.
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: virtual-pointer WIDTH HEIGHT\n", stderr);
        return 2;
    }
    // These sizes are the extent that motion_absolute measures X and Y against, so passing the
    // layout's size makes "move X Y" land on layout pixel X, Y.
    const unsigned width = (unsigned)atoi(argv[1]);
    const unsigned height = (unsigned)atoi(argv[2]);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fputs("virtual-pointer: no Wayland display\n", stderr);
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // This roundtrip lets the compositor send its globals, so global() has bound the manager, if
    // there is one, before the check.
    wl_display_roundtrip(display);
    if (!manager) {
        fputs("virtual-pointer: the compositor offers no virtual pointers\n", stderr);
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    // Waits until the compositor has handled the creation, so the first "ok" means commands can be
    // sent.
    wl_display_roundtrip(display);
    // Line buffering pushes each "ok" out at its newline, so a reader on a pipe sees it at once.
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ok\n");

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        unsigned x = 0;
        unsigned y = 0;
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
        } else if (strncmp(line, "press", 5) == 0) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (strncmp(line, "release", 7) == 0) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            fprintf(stderr, "virtual-pointer: unknown command %s", line);
            // An unknown line sends nothing to the compositor and gets no "ok", only the message
            // on stderr.
            continue;
        }
        // The frame closes the event just sent; the roundtrip then returns only after the
        // compositor has processed it, which is what the "ok" reports.
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        printf("ok\n");
    }
    // Reached when standard input ends.
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
