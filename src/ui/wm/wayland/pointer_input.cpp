// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointer_input.h"

#include "connection.h"
#include "layer_window.h"

#include <QApplication>
#include <QMouseEvent>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

namespace wm::wayland {

namespace {

Qt::MouseButton qtButton(std::uint32_t code)
{
    switch (code) {
    case BTN_LEFT: return Qt::LeftButton;
    case BTN_RIGHT: return Qt::RightButton;
    case BTN_MIDDLE: return Qt::MiddleButton;
    case BTN_SIDE: return Qt::BackButton;
    case BTN_EXTRA: return Qt::ForwardButton;
    default: return Qt::NoButton;
    }
}

PointerInput &of(void *data) { return *static_cast<PointerInput *>(data); }

// Built member by member, so that events a newer library adds stay unset:
// the seat is bound at a version that sends none of them.
wl_pointer_listener makePointerListener()
{
    wl_pointer_listener listener{};
    listener.enter = [](void *data, wl_pointer *, std::uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
        of(data).enter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    listener.leave = [](void *data, wl_pointer *, std::uint32_t, wl_surface *) { of(data).leave(); };
    listener.motion = [](void *data, wl_pointer *, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
        of(data).motion(time, wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    listener.button = [](void *data, wl_pointer *, std::uint32_t, std::uint32_t time, std::uint32_t code,
                         std::uint32_t state) { of(data).button(time, code, state == WL_POINTER_BUTTON_STATE_PRESSED); };
    listener.axis = [](void *, wl_pointer *, std::uint32_t, std::uint32_t, wl_fixed_t) {};
    listener.frame = [](void *, wl_pointer *) {};
    listener.axis_source = [](void *, wl_pointer *, std::uint32_t) {};
    listener.axis_stop = [](void *, wl_pointer *, std::uint32_t, std::uint32_t) {};
    listener.axis_discrete = [](void *, wl_pointer *, std::uint32_t, std::int32_t) {};
    return listener;
}

const wl_pointer_listener kPointerListener = makePointerListener();

}  // namespace

PointerInput::PointerInput(Connection &connection) : connection_(connection)
{
    connect(&connection, &Connection::seatChanged, this, &PointerInput::seatChanged);
    seatChanged();
}

PointerInput::~PointerInput()
{
    if (pointer_)
        wl_pointer_destroy(pointer_);
}

void PointerInput::seatChanged()
{
    const bool has = connection_.seatCapabilities() & WL_SEAT_CAPABILITY_POINTER;
    if (has && !pointer_) {
        pointer_ = wl_seat_get_pointer(connection_.seat());
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!has && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        over_ = nullptr;
        grab_ = nullptr;
        grabLayer_ = nullptr;
        buttons_ = {};
    }
}

void PointerInput::enter(wl_surface *surface, double x, double y)
{
    // Every surface of this connection is a layer window's.
    over_ = surface ? static_cast<LayerWindow *>(wl_surface_get_user_data(surface)) : nullptr;
    local_ = QPointF(x, y);
}

void PointerInput::leave() { over_ = nullptr; }

void PointerInput::motion(std::uint32_t time, double x, double y)
{
    local_ = QPointF(x, y);
    deliver(QEvent::MouseMove, Qt::NoButton, time);
}

void PointerInput::button(std::uint32_t time, std::uint32_t code, bool pressed)
{
    const Qt::MouseButton button = qtButton(code);
    if (button == Qt::NoButton)
        return;
    if (pressed) {
        buttons_ |= button;
        deliver(QEvent::MouseButtonPress, button, time);
    } else {
        buttons_ &= ~button;
        deliver(QEvent::MouseButtonRelease, button, time);
        if (!buttons_) {
            grab_ = nullptr;
            grabLayer_ = nullptr;
        }
    }
}

void PointerInput::deliver(QEvent::Type type, Qt::MouseButton button, std::uint32_t time)
{
    LayerWindow *layer = grab_ ? grabLayer_.data() : over_.data();
    QWidget *window = layer ? layer->window() : nullptr;
    if (!window)
        return;
    const auto placeOf = [&] { return layer->place().value_or(window->pos()); };
    if (type == QEvent::MouseButtonPress && buttons_ == button) {
        // A popup of the program (the strip's menu) is an X window; a press
        // on the strip is outside it, and closes it as one on X would.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QWidget *child = window->childAt(local_.toPoint());
        grab_ = child ? child : window;
        grabLayer_ = layer;
        placeAtPress_ = placeOf();
    }
    // While a button is held the compositor reports the pointer against the
    // surface's place at the press, even after a drag has moved it.
    const QPoint place = grab_ ? placeAtPress_ : placeOf();
    QWidget *target = grab_ ? grab_.data() : window->childAt(local_.toPoint());
    if (!target)
        target = window;
    const QPointF global = QPointF(place) + local_;
    QMouseEvent event(type, target->mapFrom(window, local_), local_, global, button, buttons_,
                      QGuiApplication::keyboardModifiers());
    event.setTimestamp(time);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace wm::wayland
