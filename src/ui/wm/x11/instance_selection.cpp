// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

namespace wm::x11 {

namespace {

// Uses an X selection as a lock and holds it by keeping a private connection open. acquire()
// connects, interns the name, creates a window to own the selection, fetches a server timestamp,
// then tests and takes under a grab; a step that fails disconnects. Only a connection that won is
// stored, and from then on its lifetime is the ownership: a move hands it over, destruction or
// assignment releases it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A missing reply looks the same as no owner, which is why acquire() also checks the connection
// for an error before it reports a result.
xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    const auto reply = owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// The server's current time, as the PropertyNotify of an empty append to our
// own window carries it. XCB_CURRENT_TIME when the server stays silent.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t window, int timeoutMs)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Empties xcb's own queue before sleeping: poll() watches only the socket and would wait
        // on although the event had already been read.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const auto event = owned(raw);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
                if (notify->window == window)
                    return notify->time;
            }
        }
        if (xcb_connection_has_error(c))
            return XCB_CURRENT_TIME;
        // Recomputed each round, so unrelated events or an interrupted poll() cannot stretch the
        // wait: of 2000 ms with 1500 gone, poll() gets at most 500.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return XCB_CURRENT_TIME;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}

}  // namespace

InstanceSelection::~InstanceSelection()
{
    if (connection_)
        xcb_disconnect(connection_);
}

InstanceSelection::InstanceSelection(InstanceSelection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), name_(std::move(other.name_)),
      moved_(std::exchange(other.moved_, false))
{
}

InstanceSelection& InstanceSelection::operator=(InstanceSelection&& other) noexcept
{
    if (this != &other) {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = std::exchange(other.connection_, nullptr);
        name_ = std::move(other.name_);
        moved_ = std::exchange(other.moved_, false);
    }
    return *this;
}

InstanceSelection::Outcome InstanceSelection::acquire(const QByteArray& display, const QByteArray& name,
                                                      int timeoutMs)
{
    if (connection_)
        return Outcome::Acquired;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const auto drop = [c](Outcome outcome) {
        xcb_disconnect(c);
        return outcome;
    };
    if (xcb_connection_has_error(c))
        return drop(Outcome::Unavailable);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t selection = internAtom(c, name);
    if (!screen || selection == XCB_ATOM_NONE)
        return drop(Outcome::Unavailable);

    // A small window that is never mapped owns the selection; it goes with the connection.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_timestamp_t now = serverTime(c, window, timeoutMs);
    if (now == XCB_CURRENT_TIME)
        return drop(Outcome::Unavailable);

    // Test and take as one step: between two starts a take never replaces the other's.
    xcb_grab_server(c);
    xcb_window_t owner = selectionOwner(c, selection);
    if (owner == XCB_WINDOW_NONE) {
        xcb_set_selection_owner(c, window, selection, now);
        owner = selectionOwner(c, selection);
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    // No owner after our take: the server refused it, and nobody holds the selection.
    if (xcb_connection_has_error(c) || owner == XCB_WINDOW_NONE)
        return drop(Outcome::Unavailable);
    if (owner != window)
        return drop(Outcome::HeldElsewhere);
    connection_ = c;
    name_ = name;
    return Outcome::Acquired;
}

void InstanceSelection::moveTo(xcb_connection_t* c)
{
    if (!connection_ || !c || xcb_connection_has_error(c))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t selection = internAtom(c, name_);
    if (!screen || selection == XCB_ATOM_NONE)
        return;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The server's time now is after the take, so it replaces our own owner.
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    if (selectionOwner(c, selection) != window) {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        return;
    }
    xcb_disconnect(connection_);
    connection_ = nullptr;
    moved_ = true;
}

QByteArray InstanceSelection::nameForUser(uid_t uid)
{
    return "_VELKARO_INSTANCE_UID" + QByteArray::number(qulonglong(uid));
}

}  // namespace wm::x11
