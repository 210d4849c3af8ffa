#include "window_manager.h"

#include "color_key_region.h"
#include "color_key_rows.h"
#include "window_state.h"
#include "x11_canvas.h"
#include "x11_net_wm_state.h"
#include "x11_shape.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace wm {

namespace {

// A region X treats as "nothing": an empty QRegion would make Qt drop the
// shape and show the whole window instead.
const QRegion &nothingVisible()
{
    static const QRegion outside(-1, -1, 1, 1);
    return outside;
}

// Byte equality: QImage's operator== compares RGB32 pixel by pixel, masking
// alpha, at several times the cost; both images here come from one renderer.
bool sameBits(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.bytesPerLine() == b.bytesPerLine()
           && std::memcmp(a.constBits(), b.constBits(), std::size_t(a.sizeInBytes())) == 0;
}

// Renders area of the window (all of it when empty) into image, the area's
// top-left at offset. IgnoreMask: parts cut last time must be drawn too, or
// they could never come back.
void renderInto(QWidget *window, QImage &image, const QPoint &offset, const QRegion &area)
{
    window->render(&image, offset, area, QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
}

void fillBlack(QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(row + rect.left(), row + rect.right() + 1, qRgb(0, 0, 0));
    }
}

// ---- X11: the server keeps the picture (x11_canvas.h) ----------------------

void leaveCanvas(QWidget *window, WindowState &state)
{
    if (!state.canvas)
        return;
    if (state.canvas->window() == x11::currentWindow(window)) {
        state.canvas->detach();
        x11::clearBoundingShape(window);
    }
    state.canvas.reset();
    state.rows.clear();
    state.lastRegion = QRegion();
    state.shapeValid = false;
    window->repaint();  // Qt paints the window again
}

// True when the window is drawn on a canvas, making one when none fits it yet
// (first use, or Qt re-created or resized the native window).
bool onCanvas(QWidget *window, WindowState &state)
{
    if (state.canvas && state.canvas->window() == x11::currentWindow(window)
        && state.canvas->size() == window->size())
        return true;
    std::unique_ptr<x11::Canvas> canvas = x11::Canvas::create(window);
    if (!canvas) {
        leaveCanvas(window, state);
        return false;
    }
    if (!window->mask().isEmpty())
        window->clearMask();  // a shape from before, through Qt
    state.canvas = std::move(canvas);
    state.rows.clear();  // a new canvas is drawn whole
    state.lastRegion = QRegion();
    state.shapeValid = false;
    state.lastImage = QImage();
    state.scratch = QImage();
    state.watchNativeWindow();
    return true;
}

// Renders the changed area, takes its shape, and hands both to the server:
// pixels first, then the shape (the server paints what the new shape
// uncovers from the canvas), then the rest of the area. Nothing of the
// picture is kept here: the canvas holds the pixels, the rows the shape.
void drawOnCanvas(QWidget *window, WindowState &state, QRegion area)
{
    const bool whole = state.rows.isEmpty();
    if (whole)
        area = QRegion(window->rect());
    area &= QRegion(window->rect());
    if (area.isEmpty())
        return;
    const QRect bounds = area.boundingRect();
    QImage &scratch = state.scratch;
    if (scratch.width() < bounds.width() || scratch.height() < bounds.height())
        scratch = QImage(bounds.size().expandedTo(scratch.size()), QImage::Format_RGB32);
    QImage view(scratch.bits(), bounds.width(), bounds.height(), scratch.bytesPerLine(), QImage::Format_RGB32);
    for (const QRect &rect : area)
        fillBlack(view, rect.translated(-bounds.topLeft()));
    renderInto(window, view, QPoint(), area);
    if (whole)
        state.rows.scan(view, state.colorKey, 0, view.height());
    for (const QRect &rect : area) {
        const QRect local = rect.translated(-bounds.topLeft());
        const QImage part(view.constScanLine(local.y()) + std::size_t(local.x()) * 4, local.width(), local.height(),
                          view.bytesPerLine(), QImage::Format_RGB32);
        if (!whole)
            state.rows.scanSpan(part, rect.topLeft(), state.colorKey);
        state.canvas->upload(part, rect.topLeft());
    }
    if (whole)
        scratch = QImage();  // a window-sized image is not kept for the small parts a tick draws
    const std::vector<QRect> rects = state.rows.rects();
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    if (region != state.lastRegion || !state.shapeValid) {
        x11::setBoundingShape(window, region);
        state.lastRegion = region;
        state.shapeValid = true;
    }
    state.canvas->show(bounds);
}

// ---- elsewhere: Qt paints, the shape is the widget's mask -------------------

void applyMask(QWidget *window, WindowState &state, const QRegion &region)
{
    state.lastRegion = region;
    window->setMask(region.isEmpty() ? nothingVisible() : region);
}

void maskWhole(QWidget *window, WindowState &state)
{
    // Rendered at one image pixel per logical pixel, so the region is in the
    // widget's own coordinates whatever the screen's scale.
    QImage &image = state.scratch;
    if (image.size() != window->size())
        image = QImage(window->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    renderInto(window, image, QPoint(), QRegion());
    if (state.shapeValid && sameBits(image, state.lastImage))
        return;
    const QRegion region = colorKeyRegion(image, state.colorKey);
    std::swap(state.lastImage, image);
    state.shapeValid = true;
    if (region != state.lastRegion || window->mask().isEmpty())
        applyMask(window, state, region);
}

void maskChanged(QWidget *window, WindowState &state, const QRegion &changed)
{
    if (!state.shapeValid || window->mask().isEmpty()) {
        maskWhole(window, state);
        return;
    }
    // The whole-window picture no longer matches once a part is redrawn; it
    // also holds a window-sized image for nothing.
    state.lastImage = QImage();
    QRegion region = state.lastRegion;
    for (const QRect &rect : changed & QRegion(window->rect())) {
        QImage &part = state.scratch;
        if (part.width() < rect.width() || part.height() < rect.height())
            part = QImage(rect.size().expandedTo(part.size()), QImage::Format_RGB32);
        QImage view(part.bits(), rect.width(), rect.height(), part.bytesPerLine(), QImage::Format_RGB32);
        view.fill(Qt::black);
        renderInto(window, view, QPoint(), QRegion(rect));
        region -= QRegion(rect);
        region += colorKeyRegion(view, state.colorKey).translated(rect.topLeft());
    }
    if (region != state.lastRegion)
        applyMask(window, state, region);
}

void dropColorKey(QWidget *window, WindowState &state)
{
    leaveCanvas(window, state);
    if (state.colorKeyed)
        window->clearMask();
    state.colorKeyed = false;
    state.shapeValid = false;
    state.lastImage = QImage();
    state.lastRegion = QRegion();
}

void keepAbove(QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowHandle()) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);  // no native window yet: nothing is re-created
        return;
    }
    // QWidget::setWindowFlags would hide a shown window, and QWindow::setFlags
    // makes Qt re-create the X window at the next show, dropping what was set
    // on it; so only the widget's flags change and X11 gets the state directly.
    window->overrideWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    WindowState::of(window)->keepAbove = true;
    if (window->isVisible())
        x11::requestStates(window, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP");
    else
        x11::addStatesBeforeMap(window, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP"});
}

}  // namespace

std::int32_t SetWindowLongW(HWND hwnd, int index, std::int32_t newLong)
{
    if (!hwnd || index != GWL_EXSTYLE)
        return 0;
    WindowState *state = WindowState::of(hwnd);
    const std::int32_t previous = state->exStyle;
    state->exStyle = newLong;
    if (!(newLong & WS_EX_LAYERED))
        dropColorKey(hwnd, *state);
    return previous;
}

bool SetLayeredWindowAttributes(HWND hwnd, std::uint32_t crKey, std::uint8_t alpha, std::uint32_t flags)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !(state->exStyle & WS_EX_LAYERED))
        return false;
    if ((flags & LWA_ALPHA) || hwnd->windowOpacity() != 1.0)
        hwnd->setWindowOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
    if (!(flags & LWA_COLORKEY)) {
        dropColorKey(hwnd, *state);
        return true;
    }
    const QRgb key = colorRefToRgb(crKey);
    if (!state->colorKeyed || state->colorKey != key) {
        state->shapeValid = false;
        state->rows.clear();  // the canvas's shape is taken again with the new key
    }
    state->colorKeyed = true;
    state->colorKey = key;
    updateColorKeyShape(hwnd);
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags)
{
    if (!hwnd)
        return false;
    if (!(flags & SWP_NOMOVE))
        hwnd->move(x, y);
    if (!(flags & SWP_NOSIZE))
        hwnd->resize(cx, cy);
    if (insertAfter == HWND_TOPMOST)
        keepAbove(hwnd);
    if (insertAfter == HWND_TOPMOST || insertAfter == nullptr) {
        hwnd->raise();
        if (hwnd->isVisible())
            hwnd->activateWindow();  // as the call does without SWP_NOACTIVATE
    }
    return true;
}

void updateColorKeyShape(HWND hwnd)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !state->colorKeyed)
        return;
    if (onCanvas(hwnd, *state))
        drawOnCanvas(hwnd, *state, QRegion(hwnd->rect()));
    else
        maskWhole(hwnd, *state);
}

void updateColorKeyShape(HWND hwnd, const QRegion &changed)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !state->colorKeyed)
        return;
    if (onCanvas(hwnd, *state))
        drawOnCanvas(hwnd, *state, changed);
    else
        maskChanged(hwnd, *state, changed);
}

bool drawsPicture(HWND hwnd)
{
    const WindowState *state = WindowState::find(hwnd);
    return state && state->canvas;
}

void setSkipTaskbar(HWND hwnd)
{
    if (!hwnd || !x11::available())
        return;
    WindowState *state = WindowState::of(hwnd);
    state->skipTaskbar = true;
    if (!hwnd->isVisible())
        x11::addStatesBeforeMap(hwnd, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    else
        x11::requestStates(hwnd, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
}

}  // namespace wm
