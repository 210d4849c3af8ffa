// SPDX-License-Identifier: GPL-3.0-or-later
// A pointer for the tests on a real compositor: one virtual pointer of the
// seat, held from start to end (a seat without input devices loses its
// pointer, and clients their wl_pointer, when the last one goes), driven by
// lines on standard input:
//
//   move X Y      the pointer to X, Y of the layout (logical pixels)
//   press B       B: left, right or middle
//   release B
//   sync          prints "ok" once the compositor has taken all before it
//
// Usage: virtual_pointer WIDTH HEIGHT, the layout's size in logical pixels
// (absolute motion is a fraction of it). Prints "ready" once the pointer exists.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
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
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static int button_code(const char *name)
{
    if (strcmp(name, "left") == 0)
        return BTN_LEFT;
    if (strcmp(name, "right") == 0)
        return BTN_RIGHT;
    if (strcmp(name, "middle") == 0)
        return BTN_MIDDLE;
    return -1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    const unsigned width = (unsigned)strtoul(argv[1], NULL, 10);
    const unsigned height = (unsigned)strtoul(argv[2], NULL, 10);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        char verb[32] = "", arg[32] = "";
        unsigned x = 0, y = 0;
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "%31s %31s", verb, arg) == 2 && (strcmp(verb, "press") == 0 || strcmp(verb, "release") == 0)) {
            const int code = button_code(arg);
            if (code < 0) {
                fprintf(stderr, "virtual_pointer: no button %s\n", arg);
                return 2;
            }
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code,
                                           strcmp(verb, "press") == 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                                                      : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strncmp(line, "sync", 4) == 0) {
            if (wl_display_roundtrip(display) < 0)
                return 1;
            printf("ok\n");
            fflush(stdout);
            continue;
        } else {
            fprintf(stderr, "virtual_pointer: cannot read: %s", line);
            return 2;
        }
        if (wl_display_flush(display) < 0)
            return 1;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
