// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager_watch.h"

#include "connection.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace wm::x11 {

namespace {

// WM_STATE writes answered after an owner change: the old manager's as it
// lets go, the new one's as it takes the window in, and the one answering
// the first ask.
constexpr int kAsksAfterNewOwner = 3;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The number n of the screen whose root is root, -1 when none is.
int screenNumber(xcb_connection_t *c, xcb_window_t root)
{
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n)
        if (it.data->root == root)
            return n;
    return -1;
}

xcb_window_t selectionOwner(xcb_connection_t *c, xcb_atom_t selection)
{
    const ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

ManagerWatch::ManagerWatch(const QWidget *window, std::function<void()> newManager)
    : window_(window), newManager_(std::move(newManager))
{
}

ManagerWatch::~ManagerWatch()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void ManagerWatch::watch()
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(window_);
    if (!c || window == xcb_window_t(XCB_WINDOW_NONE))
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_window_t root = rootOf(c, window);
    const int screen = root == xcb_window_t(XCB_WINDOW_NONE) ? -1 : screenNumber(c, root);
    if (!xfixes || !xfixes->present || screen < 0)
        return;
    // The version this client speaks is the last one asked for: ask for the
    // newest, as Qt does on this connection, never for less.
    const ReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr),
        &std::free);
    selection_ = atom(c, "WM_S" + QByteArray::number(screen));
    if (!version || selection_ == xcb_atom_t(XCB_ATOM_NONE))
        return;
    firstXfixesEvent_ = xfixes->first_event;
    xcb_xfixes_select_selection_input(c, root, selection_, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // Events after the selection are the ones that count; the owner is read after it.
    owner_ = selectionOwner(c, selection_);
    if (!installed_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
    }
}

bool ManagerWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (selection_ == xcb_atom_t(XCB_ATOM_NONE) || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == quint8(firstXfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == selection_)
            heardOwner(notify->owner);
    } else if (type == XCB_PROPERTY_NOTIFY && asksLeft_ > 0) {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        xcb_connection_t *c = connection();
        if (c && notify->state == XCB_PROPERTY_NEW_VALUE && notify->window == nativeWindow(window_)
            && notify->atom == atom(c, "WM_STATE")) {
            --asksLeft_;
            newManager_();
        }
    }
    return false;  // Qt sees every event as before
}

void ManagerWatch::heardOwner(xcb_window_t owner)
{
    const bool isNew = owner != xcb_window_t(XCB_WINDOW_NONE) && owner != owner_;
    owner_ = owner;
    if (!isNew)
        return;
    asksLeft_ = kAsksAfterNewOwner;
    newManager_();
}

}  // namespace wm::x11
