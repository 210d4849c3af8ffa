// SPDX-License-Identifier: GPL-3.0-or-later
#include "net_wm_state.h"

#include "connection.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace wm::x11 {

namespace {

// Adds window manager states in one of two ways, depending on whether the window is mapped.
// addStatesBeforeMap() rewrites the property itself, merged with what readAtoms() finds there;
// requestStates() leaves the property alone and sends the root window a message for the window
// manager to act on. Both return false without a connection or native window, and true means only
// that the request was sent.
std::vector<xcb_atom_t> readAtoms(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                         &std::free);
    std::vector<xcb_atom_t> atoms;
    // A property that is not set comes back with type None and format 0, which leaves the list
    // empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes make 3 atoms.
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    return atoms;
}

}  // namespace

bool available()
{
    return connection() != nullptr;
}

bool addStatesBeforeMap(const QWidget *widget, const QByteArrayList &states)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    const xcb_atom_t property = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms = readAtoms(c, window, property);
    for (const QByteArray &name : states) {
        const xcb_atom_t a = atom(c, name);
        // Names that could not be interned and states already listed are skipped, so repeating a
        // call adds nothing.
        if (a != xcb_atom_t(XCB_ATOM_NONE) && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
            atoms.push_back(a);
    }
    // Replaces the whole list, so the states read above must be part of it or they would be lost.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32, quint32(atoms.size()),
                        atoms.data());
    xcb_flush(c);
    return true;
}

bool requestStates(const QWidget *widget, const QByteArray &first, const QByteArray &second)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    const xcb_window_t root = rootOf(c, window);
    if (root == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "_NET_WM_STATE");
    event.data.data32[0] = 1;  // _NET_WM_STATE_ADD
    event.data.data32[1] = atom(c, first);
    // Zero in this field means there is no second state.
    event.data.data32[2] = second.isEmpty() ? xcb_atom_t(XCB_ATOM_NONE) : atom(c, second);
    event.data.data32[3] = 1;  // source: an ordinary application
    // A window manager selects substructure redirect on the root, so this mask is what brings the
    // message to it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

}  // namespace wm::x11
