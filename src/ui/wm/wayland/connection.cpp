// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <limits>

namespace wm::wayland {

namespace {

constexpr std::uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr std::uint32_t kOutputVersion = 3;      // scale and done (2), release (3)
constexpr std::uint32_t kXdgOutputVersion = 3;
constexpr std::uint32_t kLayerShellVersion = 3;
constexpr std::chrono::milliseconds kStartBudget{2000};

template <typename T>
T *bindGlobal(wl_registry *registry, std::uint32_t name, const wl_interface *interface, std::uint32_t offered,
              std::uint32_t wanted)
{
    return static_cast<T *>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

std::int64_t distanceSquared(const QRect &rect, const QPoint &point)
{
    const std::int64_t dx = point.x() < rect.left() ? rect.left() - point.x()
                          : point.x() > rect.right() ? point.x() - rect.right() : 0;
    const std::int64_t dy = point.y() < rect.top() ? rect.top() - point.y()
                          : point.y() > rect.bottom() ? point.y() - rect.bottom() : 0;
    return dx * dx + dy * dy;
}

// A round trip that gives up at deadline: a compositor that accepts and never
// answers must not hold start-up. False on a timeout or a broken connection.
bool roundtripUntil(wl_display *display, std::chrono::steady_clock::time_point deadline)
{
    bool done = false;
    static const wl_callback_listener listener = {
        [](void *data, wl_callback *callback, uint32_t) {
            *static_cast<bool *>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    while (!done) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0) {
            wl_display_cancel_read(display);
            return false;  // the callback stays with the connection, which the caller drops
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

}  // namespace

// The outputs' events: what an output is comes in pieces, and holds from the
// next done.
struct OutputListeners {
    static Output &of(void *data) { return *static_cast<Output *>(data); }

    static void geometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *, int32_t) {}
    static void mode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {}
    static void scale(void *data, wl_output *, int32_t factor) { of(data).scale = std::max(1, int(factor)); }
    static void name(void *data, wl_output *, const char *text) { of(data).name = QString::fromUtf8(text); }
    static void description(void *, wl_output *, const char *) {}
    static void done(void *data, wl_output *output);

    static void position(void *data, zxdg_output_v1 *, int32_t x, int32_t y) { of(data).logical.moveTo(x, y); }
    static void size(void *data, zxdg_output_v1 *, int32_t width, int32_t height)
    {
        of(data).logical.setSize(QSize(width, height));
    }
    static void xdgDone(void *data, zxdg_output_v1 *) { commit(data); }
    static void xdgName(void *data, zxdg_output_v1 *, const char *text) { of(data).name = QString::fromUtf8(text); }
    static void xdgDescription(void *, zxdg_output_v1 *, const char *) {}

    static void commit(void *data);
};

// The seat's capabilities come at its binding, before anything else could listen.
struct SeatListener {
    static void capabilities(void *data, wl_seat *, uint32_t caps)
    {
        auto &connection = *static_cast<Connection *>(data);
        connection.seatCapabilities_ = caps;
        emit connection.seatChanged();
    }
    static void name(void *, wl_seat *, const char *) {}
};

namespace {

const wl_output_listener kOutputListener = {
    OutputListeners::geometry, OutputListeners::mode, OutputListeners::done,
    OutputListeners::scale, OutputListeners::name, OutputListeners::description,
};

const zxdg_output_v1_listener kXdgOutputListener = {
    OutputListeners::position, OutputListeners::size, OutputListeners::xdgDone,
    OutputListeners::xdgName, OutputListeners::xdgDescription,
};

const wl_seat_listener kSeatListener = {SeatListener::capabilities, SeatListener::name};

const wl_registry_listener kRegistryListener = {Connection::onGlobal, Connection::onGlobalRemove};

}  // namespace

void OutputListeners::done(void *data, wl_output *) { commit(data); }

void OutputListeners::commit(void *data)
{
    Output &output = of(data);
    if (output.logical.isEmpty())
        return;  // xdg-output has not described it yet
    output.known = true;
    emit output.connection->outputsChanged();
}

std::unique_ptr<Connection> Connection::open(const QByteArray &name)
{
    if (name.isEmpty())
        return nullptr;
    std::unique_ptr<Connection> connection(new Connection);
    connection->display_ = wl_display_connect(name.constData());
    if (!connection->display_)
        return nullptr;
    connection->registry_ = wl_display_get_registry(connection->display_);
    wl_registry_add_listener(connection->registry_, &kRegistryListener, connection.get());
    // The globals, then each output's description, within two seconds in all.
    const auto deadline = std::chrono::steady_clock::now() + kStartBudget;
    if (!roundtripUntil(connection->display_, deadline) || !connection->layerShell_ || !connection->compositor_
        || !connection->shm_ || !connection->xdgOutputs_)
        return nullptr;
    for (const std::unique_ptr<Output> &output : connection->outputs_)
        connection->describe(*output);
    if (!roundtripUntil(connection->display_, deadline))
        return nullptr;
    return connection;
}

Connection::~Connection()
{
    notifier_.reset();
    if (!display_)
        return;
    for (const std::unique_ptr<Output> &output : outputs_) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (xdgOutputs_)
        zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (layerShell_)
        zwlr_layer_shell_v1_destroy(layerShell_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void Connection::onGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                          std::uint32_t version)
{
    auto &self = *static_cast<Connection *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !self.compositor_ && version >= kCompositorVersion)
        self.compositor_ = bindGlobal<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self.shm_)
        self.shm_ = bindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self.seat_) {
        self.seat_ = bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(self.seat_, &kSeatListener, &self);
    }
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !self.layerShell_)
        self.layerShell_ = bindGlobal<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version,
                                                           kLayerShellVersion);
    else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !self.xdgOutputs_)
        self.xdgOutputs_ = bindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface,
                                                              version, kXdgOutputVersion);
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2)
        self.addOutput(name, version);
}

void Connection::onGlobalRemove(void *data, wl_registry *, std::uint32_t name)
{
    static_cast<Connection *>(data)->removeGlobal(name);
}

void Connection::addOutput(std::uint32_t global, std::uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->connection = this;
    output->global = global;
    output->output = bindGlobal<wl_output>(registry_, global, &wl_output_interface, version, kOutputVersion);
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    outputs_.push_back(std::move(output));
    if (xdgOutputs_ && notifier_)
        describe(*outputs_.back());
}

void Connection::describe(Output &output)
{
    if (output.xdgOutput || !xdgOutputs_)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void Connection::removeGlobal(std::uint32_t global)
{
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                                   [global](const std::unique_ptr<Output> &o) { return o->global == global; });
    if (gone == outputs_.end())
        return;
    if ((*gone)->xdgOutput)
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy *>((*gone)->output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release((*gone)->output);
    else
        wl_output_destroy((*gone)->output);
    outputs_.erase(gone);
    emit outputsChanged();
}

const Output *Connection::outputAt(const QPoint &point) const
{
    const Output *nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const std::unique_ptr<Output> &output : outputs_) {
        if (!output->known)
            continue;
        const std::int64_t distance = distanceSquared(output->logical, point);
        if (distance < best) {
            best = distance;
            nearest = output.get();
        }
    }
    return nearest;
}

const Output *Connection::find(const wl_output *output) const
{
    for (const std::unique_ptr<Output> &candidate : outputs_)
        if (candidate->output == output)
            return candidate.get();
    return nullptr;
}

void Connection::startEvents()
{
    if (notifier_ || failed_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &Connection::readEvents);
    // Events that a round trip or a flush read already wait in the queue
    // without the socket becoming readable again.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Connection::dispatchQueued);
    for (const std::unique_ptr<Output> &output : outputs_)
        describe(*output);
    flush();
}

void Connection::readEvents()
{
    if (failed_)
        return;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            return fail();
    if (wl_display_read_events(display_) < 0)
        return fail();
    dispatchQueued();
}

void Connection::dispatchQueued()
{
    if (failed_)
        return;
    if (wl_display_dispatch_pending(display_) < 0)
        return fail();
    flush();
}

void Connection::flush()
{
    if (failed_)
        return;
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        return fail();
    if (wl_display_get_error(display_) != 0)
        fail();
}

void Connection::fail()
{
    if (failed_)
        return;
    failed_ = true;
    if (notifier_)
        notifier_->setEnabled(false);
    emit lost();
}

}  // namespace wm::wayland
