// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_hints.h"

#include "connection.h"
#include "net_wm_state.h"

#include <QByteArray>
#include <QWidget>

namespace wm::x11 {

namespace {

constexpr quint32 kAllDesktops = 0xFFFFFFFF;

void sendToRoot(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type, quint32 d0, quint32 d1, quint32 d2,
                quint32 d3)
{
    const xcb_window_t root = rootOf(c, window);
    if (root == xcb_window_t(XCB_WINDOW_NONE))
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

void setCardinals(xcb_connection_t *c, xcb_window_t window, const QByteArray &name, std::initializer_list<quint32> values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, name), XCB_ATOM_CARDINAL, 32,
                        quint32(values.size()), values.begin());
}

}  // namespace

bool markAllDesktopsBeforeMap(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    setCardinals(c, window, "_NET_WM_DESKTOP", {kAllDesktops});
    return addStatesBeforeMap(widget, {"_NET_WM_STATE_STICKY"});  // flushes
}

bool requestAllDesktops(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    sendToRoot(c, window, atom(c, "_NET_WM_DESKTOP"), kAllDesktops, 1, 0, 0);  // source: an application
    xcb_flush(c);
    return requestStates(widget, "_NET_WM_STATE_STICKY");
}

// What compositors honour, as read from picom's manual and sample
// configuration and tried under picom, xfwm4's compositor and openbox:
// - _GTK_FRAME_EXTENTS (a client-drawn frame, here of width 0): picom's
//   sample excludes such windows from shadows and background blur. Neither
//   openbox nor xfwm4 changes stacking, focus, actions or work area for it.
// - _NET_WM_WINDOW_OPACITY fully opaque: picom's sample dims every window
//   without focus to 80 % unless the window names its own opacity.
// Left out: _NET_WM_WINDOW_TYPE_DOCK also ends the shadow, but openbox and
// xfwm4 then withdraw the move and close actions; picom 9.1 ignores
// _COMPTON_SHADOW unless a rule names it; _NET_WM_BYPASS_COMPOSITOR only
// matters to full-screen windows.
bool setCompositorHints(const QWidget *widget, bool on)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return false;
    // Qt writes the opacity of a window that asked for one (LWA_ALPHA) itself.
    const bool opacityIsOurs = widget->windowOpacity() == 1.0;
    if (on) {
        setCardinals(c, window, "_GTK_FRAME_EXTENTS", {0, 0, 0, 0});
        if (opacityIsOurs)
            setCardinals(c, window, "_NET_WM_WINDOW_OPACITY", {0xFFFFFFFF});
    } else {
        xcb_delete_property(c, window, atom(c, "_GTK_FRAME_EXTENTS"));
        if (opacityIsOurs)
            xcb_delete_property(c, window, atom(c, "_NET_WM_WINDOW_OPACITY"));
    }
    xcb_flush(c);
    return true;
}

}  // namespace wm::x11
