// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own connection to the Wayland compositor, beside Qt's (which
// runs on XWayland): the globals the strip's layer surface needs, the
// outputs with their place in the desktop's layout and their scale, and the
// compositor's events read in Qt's event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class QSocketNotifier;

namespace wm::wayland {

// One output as the desktop's layout has it. Its place comes from xdg-output
// (logical pixels of the layout, as XWayland's screens have them); its scale
// from the output itself.
class Connection;

struct Output {
    Connection *connection = nullptr;
    std::uint32_t global = 0;
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    QString name;
    QRect logical;
    int scale = 1;
    bool known = false;  // a first complete description has come
};

class Connection : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor named name (empty: none; WAYLAND_DISPLAY's
    // value), and keeps the connection when it offers the layer shell and the
    // rest the strip needs; null otherwise. Blocks for two round trips, two
    // seconds at most (a compositor that does not answer in time is taken as
    // one without the layer shell); needs no QCoreApplication.
    static std::unique_ptr<Connection> open(const QByteArray &name);
    ~Connection() override;

    // Reads the compositor's events in the thread's event loop from now on.
    void startEvents();
    // Sends what was asked; a compositor that went away is reported (lost).
    void flush();

    wl_display *display() const { return display_; }
    wl_compositor *compositor() const { return compositor_; }
    wl_shm *shm() const { return shm_; }
    wl_seat *seat() const { return seat_; }
    // What the seat has (WL_SEAT_CAPABILITY_*), known from the first round trip on.
    std::uint32_t seatCapabilities() const { return seatCapabilities_; }
    zwlr_layer_shell_v1 *layerShell() const { return layerShell_; }
    const std::vector<std::unique_ptr<Output>> &outputs() const { return outputs_; }
    // The output whose layout rectangle holds point, else the one nearest to it; null when there is none.
    const Output *outputAt(const QPoint &point) const;
    const Output *find(const wl_output *output) const;

    // The registry's events.
    static void onGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, std::uint32_t name);

signals:
    // An output came, went, moved or changed its scale.
    void outputsChanged();
    // The seat gained or lost a pointer or a keyboard.
    void seatChanged();
    // The compositor closed the connection or it failed; nothing more comes.
    void lost();

private:
    Connection() = default;
    void readEvents();
    void dispatchQueued();
    void fail();
    void addOutput(std::uint32_t global, std::uint32_t version);
    void removeGlobal(std::uint32_t global);
    void describe(Output &output);

    wl_display *display_ = nullptr;
    wl_registry *registry_ = nullptr;
    wl_compositor *compositor_ = nullptr;
    wl_shm *shm_ = nullptr;
    wl_seat *seat_ = nullptr;
    std::uint32_t seatCapabilities_ = 0;
    zwlr_layer_shell_v1 *layerShell_ = nullptr;
    zxdg_output_manager_v1 *xdgOutputs_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool failed_ = false;

    friend struct OutputListeners;
    friend struct SeatListener;
};

}  // namespace wm::wayland
