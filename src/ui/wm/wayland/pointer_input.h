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
struct wl_seat;
struct wl_surface;

namespace wm::wayland {

class LayerWindow;

class PointerInput : public QObject {
public:
    explicit PointerInput(wl_seat *seat);
    ~PointerInput() override;

    // The seat's and the pointer's events.
    void capabilities(std::uint32_t caps);
    void enter(wl_surface *surface, double x, double y);
    void leave();
    void motion(std::uint32_t time, double x, double y);
    void button(std::uint32_t time, std::uint32_t code, bool pressed);

private:
    void deliver(QEvent::Type type, Qt::MouseButton button, std::uint32_t time);

    wl_seat *seat_;
    wl_pointer *pointer_ = nullptr;
    QPointer<LayerWindow> over_;  // the window whose surface has the pointer
    QPointF local_;             // where the pointer is, logical pixels of that surface
    Qt::MouseButtons buttons_;
    QPointer<QWidget> grab_;    // the widget the held buttons' press went to
    QPointer<LayerWindow> grabLayer_;  // and its window
    QPoint placeAtPress_;       // where its window stood at that press
};

}  // namespace wm::wayland
