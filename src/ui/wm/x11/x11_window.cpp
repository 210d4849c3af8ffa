// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_window.h"

#include "bounding_shape.h"
#include "desktop_hints.h"
#include "net_wm_state.h"
#include "render_window.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace wm::x11 {

X11Window::X11Window(QWidget *window) : window_(window), mask_(window)
{
    window->installEventFilter(this);
}

X11Window::~X11Window() = default;

void X11Window::keyChanged()
{
    keyed_ = true;
    setCompositorHints(window_, true);
    painter_.forget();  // the canvas's shape is taken again with the new key
    mask_.keyChanged();
}

void X11Window::reshape(QRgb key)
{
    if (onCanvas())
        drawOnCanvas(key, QRegion(window_->rect()));
    else
        mask_.reshape(key);
}

void X11Window::reshape(QRgb key, const QRegion &changed)
{
    if (onCanvas())
        drawOnCanvas(key, changed);
    else
        mask_.reshape(key, changed);
}

void X11Window::dropColorKey(bool wasKeyed)
{
    if (keyed_)
        setCompositorHints(window_, false);
    keyed_ = false;
    leaveCanvas();
    mask_.dropColorKey(wasKeyed);
}

void X11Window::keepAbove()
{
    keepAbove_ = true;
    if (window_->isVisible())
        requestStates(window_, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP");
    else
        addStatesBeforeMap(window_, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP"});
}

void X11Window::skipTaskbar()
{
    skipTaskbar_ = true;
    if (!window_->isVisible()) {
        addStatesBeforeMap(window_, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
        markAllDesktopsBeforeMap(window_);
    } else {
        requestStates(window_, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
        requestAllDesktops(window_);
    }
}

void X11Window::aboutToShow()
{
    // A window manager drops _NET_WM_STATE on every unmap, and Qt may
    // re-create the native window, so the states are written again each time.
    QByteArrayList states;
    if (skipTaskbar_)
        states << "_NET_WM_STATE_SKIP_TASKBAR" << "_NET_WM_STATE_SKIP_PAGER";
    if (keepAbove_)
        states << "_NET_WM_STATE_ABOVE" << "_NET_WM_STATE_STAYS_ON_TOP";
    if (!states.isEmpty())
        addStatesBeforeMap(window_, states);
    if (skipTaskbar_) {
        markAllDesktopsBeforeMap(window_);
        // openbox and xfwm4 read the property at the map; a manager that
        // takes a mapped window to the current workspace hears it again.
        allDesktopsAfterMap_ = true;
        if (QWindow *handle = window_->windowHandle())
            handle->installEventFilter(this);
    }
    if (skipTaskbar_ || keepAbove_) {
        if (!managerWatch_)
            managerWatch_ = std::make_unique<ManagerWatch>(window_, [this] { askStatesAgain(); });
        managerWatch_->watch();
    }
    if (keyed_)
        setCompositorHints(window_, true);
    // Qt learns from the first exposure of each mapping that the window shows.
    if (canvas_)
        canvas_->setExposures(true);
}

// What the first show asked of the window manager, asked of a new one.
void X11Window::askStatesAgain()
{
    if (!window_->isVisible())
        return;  // the states are written again before the next map
    if (keepAbove_)
        requestStates(window_, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP");
    if (skipTaskbar_) {
        requestStates(window_, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
        requestAllDesktops(window_);
    }
}

bool X11Window::eventFilter(QObject *watched, QEvent *event)
{
    if (allDesktopsAfterMap_ && event->type() == QEvent::Expose && watched == window_->windowHandle()
        && window_->windowHandle()->isExposed()) {
        allDesktopsAfterMap_ = false;
        requestAllDesktops(window_);
    }
    if (!canvas_ || (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose))
        return false;
    if (watched != window_ && watched != window_->windowHandle())
        return false;
    // Qt has recorded the exposure before this event; the rest needs no answer.
    if (event->type() == QEvent::Expose && window_->windowHandle()->isExposed()
        && canvas_->window() == window_->windowHandle()->winId())
        canvas_->setExposures(false);
    return true;
}

void X11Window::leaveCanvas()
{
    if (!canvas_)
        return;
    if (canvas_->window() == currentWindow(window_)) {
        canvas_->detach();
        clearBoundingShape(window_);
    }
    canvas_.reset();
    painter_.forget();
    window_->repaint();  // Qt paints the window again
}

// True when the window is drawn on a canvas, making one when none fits it yet
// (first use, or Qt re-created or resized the native window).
bool X11Window::onCanvas()
{
    if (canvas_ && canvas_->window() == currentWindow(window_) && canvas_->size() == window_->size()
        && canvas_->scale() == window_->devicePixelRatioF())
        return true;
    std::unique_ptr<Canvas> canvas = Canvas::create(window_);
    if (!canvas) {
        leaveCanvas();
        return false;
    }
    mask_.leave();
    canvas_ = std::move(canvas);
    painter_.forget();  // a new canvas is drawn whole
    if (QWindow *handle = window_->windowHandle())
        handle->installEventFilter(this);
    return true;
}

void X11Window::drawOnCanvas(QRgb key, QRegion area)
{
    painter_.draw(*window_, *canvas_, key, area);
}

}  // namespace wm::x11
