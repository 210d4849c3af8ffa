// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per user on one X server: the instance owns a selection named
// after its user on the server itself. The server knows a single owner whatever
// display string led there (":0", ":0.0", "unix:0") and whatever else the
// environment holds, and it clears the owner when the owning client's
// connection ends, so a holder that was killed is taken over at the next start.
#pragma once

#include <QByteArray>

#include <sys/types.h>

struct xcb_connection_t;

namespace wm::x11 {

class InstanceSelection {
public:
    enum class Outcome {
        Acquired,      // this process owns the selection until destruction
        HeldElsewhere, // another live client owns it
        Unavailable,   // no usable X connection, or the server did not answer in time
    };

    InstanceSelection() = default;
    ~InstanceSelection();
    InstanceSelection(InstanceSelection&& other) noexcept;
    InstanceSelection& operator=(InstanceSelection&& other) noexcept;
    InstanceSelection(const InstanceSelection&) = delete;
    InstanceSelection& operator=(const InstanceSelection&) = delete;

    // Connects to display (empty: $DISPLAY) on a connection of its own and
    // takes the selection named name unless someone owns it. The test and the
    // take run under a server grab, so of starts at the same moment exactly
    // one wins. Waits at most timeoutMs for the server's timestamp. Never
    // throws; keeps the connection (and so the ownership) only on Acquired.
    Outcome acquire(const QByteArray& display, const QByteArray& name, int timeoutMs = 2000);
    bool held() const { return connection_ != nullptr || moved_; }

    // Moves the ownership onto c, a connection that lives as long as the
    // process (the application's own), and closes the one of its own: one
    // connection to the server fewer for the weeks the meter runs. The move
    // replaces the owner in one step, so no start in between finds it free.
    // Where it does not take, the ownership stays as it was.
    void moveTo(xcb_connection_t* c);

    // The selection of one user: "_VELKARO_INSTANCE_UID<uid>".
    static QByteArray nameForUser(uid_t uid);

private:
    xcb_connection_t* connection_ = nullptr;
    QByteArray name_;
    bool moved_ = false;  // owned through another connection now
};

}  // namespace wm::x11
