#include "window_manager.h"

#include "color_key_region.h"
#include "color_key_rows.h"
#include "window_state.h"
#include "x11_net_wm_state.h"
#include "x11_shape.h"

#include <QBackingStore>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <utility>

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

void applyShape(QWidget *window, WindowState &state, const QRegion &region)
{
    state.lastRegion = region;
    if (const unsigned shaped = x11::setBoundingShape(window, region)) {
        if (state.shapedWindow != shaped)
            x11::forgetShape(state.shapedWindow);
        state.shapedWindow = shaped;
        return;
    }
    window->setMask(region.isEmpty() ? nothingVisible() : region);
}

// False when the window shows whole although keyed: never shaped yet, or Qt
// re-created the native window (a new X window has no shape) or dropped the mask.
bool shapeInPlace(const QWidget *window, const WindowState &state)
{
    if (state.shapedWindow)
        return state.shapedWindow == x11::currentWindow(window);
    return !window->mask().isEmpty();
}

void dropColorKey(QWidget *window, WindowState &state)
{
    if (state.colorKeyed) {
        x11::clearBoundingShape(window, state.shapedWindow);
        window->clearMask();
    }
    state.shapedWindow = 0;
    state.colorKeyed = false;
    state.shapeValid = false;
    state.lastImage = QImage();
    state.lastRegion = QRegion();
    state.rows.clear();
}

// Renders the window's own picture of area (all of it when empty) at the
// image's origin. IgnoreMask: parts cut last time must be drawn too, or they
// could never come back.
void renderInto(QWidget *window, WindowState &state, QImage &image, const QRegion &area)
{
    state.rows.clear();  // the shape is now taken from this image, not the store
    const bool wasRendering = std::exchange(state.rendering, true);
    window->render(&image, QPoint(), area,
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    state.rendering = wasRendering;
}

// The window's backing store as an image in window pixels, or null when it
// has none or scales (device and logical pixels differ).
const QImage *backingImage(QWidget *window)
{
    QBackingStore *store = window->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || window->devicePixelRatioF() != 1.0)
        return nullptr;
    const auto *image = static_cast<const QImage *>(device);
    if (image->width() < window->width() || image->height() < window->height() || image->depth() != 32)
        return nullptr;
    return image;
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
    if (!state->colorKeyed || state->colorKey != key)
        state->shapeValid = false;
    state->colorKeyed = true;
    state->colorKey = key;
    state->followPaints();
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
    // Rendered at one image pixel per logical pixel, so the region is in the
    // widget's own coordinates whatever the screen's scale.
    QImage &image = state->scratch;
    if (image.size() != hwnd->size())
        image = QImage(hwnd->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    renderInto(hwnd, *state, image, QRegion());
    if (state->shapeValid && sameBits(image, state->lastImage))
        return;
    const QRegion region = colorKeyRegion(image, state->colorKey);
    std::swap(state->lastImage, image);
    state->shapeValid = true;
    if (region != state->lastRegion || !shapeInPlace(hwnd, *state))
        applyShape(hwnd, *state, region);
}

void updateColorKeyShape(HWND hwnd, const QRegion &changed)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !state->colorKeyed)
        return;
    if (!state->shapeValid || !shapeInPlace(hwnd, *state)) {
        updateColorKeyShape(hwnd);
        return;
    }
    // The whole-window picture no longer matches once a part is redrawn; it
    // also holds a window-sized image for nothing.
    state->lastImage = QImage();
    QRegion region = state->lastRegion;
    for (const QRect &rect : changed & QRegion(hwnd->rect())) {
        QImage &part = state->scratch;
        if (part.width() < rect.width() || part.height() < rect.height())
            part = QImage(rect.size().expandedTo(part.size()), QImage::Format_RGB32);
        QImage view(part.bits(), rect.width(), rect.height(), part.bytesPerLine(), QImage::Format_RGB32);
        view.fill(Qt::black);
        renderInto(hwnd, *state, view, QRegion(rect));
        region -= QRegion(rect);
        region += colorKeyRegion(view, state->colorKey).translated(rect.topLeft());
    }
    if (region != state->lastRegion)
        applyShape(hwnd, *state, region);
}

void updateColorKeyShapeFromPaint(HWND hwnd, const QRegion &painted)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !state->colorKeyed || painted.isEmpty())
        return;
    const QImage *store = backingImage(hwnd);
    if (!store || !state->shapeValid || !shapeInPlace(hwnd, *state)) {
        updateColorKeyShape(hwnd, painted);
        return;
    }
    state->lastImage = QImage();
    // The window's part of the store, read in place.
    const QImage image(store->constBits(), hwnd->width(), hwnd->height(), store->bytesPerLine(), store->format());
    ColorKeyRows &rows = state->rows;
    if (rows.isEmpty()) {
        rows.scan(image, state->colorKey, 0, image.height());
    } else {
        for (const QRect &rect : painted)
            rows.scan(image, state->colorKey, rect.top(), rect.bottom() + 1);
    }
    const std::vector<QRect> rects = rows.rects();
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    if (region != state->lastRegion)
        applyShape(hwnd, *state, region);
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
