// SPDX-License-Identifier: GPL-3.0-or-later
// The seat's pointer over the program's layer surfaces, delivered to their
// widgets as Qt's mouse events, so the window's own press and move handlers
// run as they do on X11: a press goes to the child under the pointer (or the
// window), and the moves and the release while a button is held go where the
// press went.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>

struct wl_pointer;
struct wl_surface;

namespace wm::wayland {

class Connection;
class LayerWindow;

class PointerInput : public QObject {
public:
    // Follows the connection's seat: a pointer while it has one.
    explicit PointerInput(Connection &connection);
    ~PointerInput() override;

    // The pointer's events.
    void enter(wl_surface *surface, double x, double y);
    void leave();
    void motion(std::uint32_t time, double x, double y);
    void button(std::uint32_t time, std::uint32_t code, bool pressed);

private:
    void seatChanged();
    void deliver(QEvent::Type type, Qt::MouseButton button, std::uint32_t time);

    Connection &connection_;
    wl_pointer *pointer_ = nullptr;
    QPointer<LayerWindow> over_;  // the window whose surface has the pointer
    QPointF local_;             // where the pointer is, logical pixels of that surface
    Qt::MouseButtons buttons_;
    QPointer<QWidget> grab_;    // the widget the held buttons' press went to
    QPointer<LayerWindow> grabLayer_;  // and its window
    QPoint placeAtPress_;       // where its window stood at that press
};

}  // namespace wm::wayland
