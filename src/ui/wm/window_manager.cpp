// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_manager.h"

#include "backend.h"
#include "color_key_region.h"
#include "window_state.h"

#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace wm {

namespace {

// Carries out Win32-style window calls through Qt and the backend object of each window. Style and
// key live in the WindowState attached to the widget: SetWindowLongW creates it and records the
// layered bit, SetLayeredWindowAttributes needs that bit before it accepts a key, and
// updateColorKeyShape redoes the shape while a key is set. Clearing the bit, or setting attributes
// without LWA_COLORKEY, drops the key.
void dropColorKey(WindowState &state)
{
    // The backend is told whether a key was in force, so the flag may only be cleared after this
    // call.
    state.native->dropColorKey(state.colorKeyed);
    state.colorKeyed = false;
}

void keepAbove(QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowHandle()) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);  // no native window yet: nothing is re-created
        return;
    }
    // QWidget::setWindowFlags would hide a shown window, and QWindow::setFlags
    // makes Qt re-create the X window at the next show, dropping what was set
    // on it; so only the widget's flags change and the backend tells the
    // window manager itself.
    window->overrideWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    WindowState::of(window)->native->keepAbove();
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
        dropColorKey(*state);
    return previous;
}

bool SetLayeredWindowAttributes(HWND hwnd, std::uint32_t crKey, std::uint8_t alpha, std::uint32_t flags)
{
    WindowState *state = WindowState::find(hwnd);
    if (!state || !(state->exStyle & WS_EX_LAYERED))
        return false;
    // Without LWA_ALPHA an opacity left from before goes back to 1.0; with it, alpha 128 gives 128
    // / 255, about 0.5.
    if ((flags & LWA_ALPHA) || hwnd->windowOpacity() != 1.0)
        hwnd->setWindowOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
    if (!(flags & LWA_COLORKEY)) {
        dropColorKey(*state);
        return true;
    }
    const QRgb key = colorRefToRgb(crKey);
    // The backend hears of a new key before the reshape below. Repeating the same key skips this
    // but still reshapes.
    if (!state->colorKeyed || state->colorKey != key)
        state->native->keyChanged();
    // Both fields must be set first, as updateColorKeyShape reads them from the state.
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
    // A null insertAfter raises the window once, without the lasting keep-above of HWND_TOPMOST.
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
    if (state && state->colorKeyed)
        state->native->reshape(state->colorKey);
}

void updateColorKeyShape(HWND hwnd, const QRegion &changed)
{
    WindowState *state = WindowState::find(hwnd);
    if (state && state->colorKeyed)
        state->native->reshape(state->colorKey, changed);
}

bool drawsPicture(HWND hwnd)
{
    // find() creates nothing, so asking about a window without state leaves it as it was and gives
    // false.
    const WindowState *state = WindowState::find(hwnd);
    return state && state->native->drawsPicture();
}

void setSkipTaskbar(HWND hwnd)
{
    if (hwnd)
        WindowState::of(hwnd)->native->skipTaskbar();
}

void moveWindow(HWND hwnd, const QPoint &place)
{
    if (!hwnd)
        return;
    hwnd->move(place);
    if (!hwnd->isVisible())
        if (QWindow *window = hwnd->windowHandle())
            window->setPosition(place);
    if (WindowState *state = WindowState::find(hwnd))
        state->native->moved(place);
}

QPoint windowPosition(const QWidget &window)
{
    if (const WindowState *state = WindowState::find(&window))
        if (const std::optional<QPoint> place = state->native->place())
            return *place;
    return backend().windowPosition(window);
}

QList<QRect> displayScreens() { return backend().screens(); }

ScreenNotifier &ScreenNotifier::instance()
{
    static ScreenNotifier notifier;
    return notifier;
}

}  // namespace wm
