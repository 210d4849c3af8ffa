#include "window_state.h"

#include "window_manager.h"
#include "x11_net_wm_state.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace wm {

WindowState::WindowState(QWidget *window) : QObject(window)
{
    setObjectName(QStringLiteral("wm::WindowState"));
    window->installEventFilter(this);
}

WindowState::~WindowState() = default;

WindowState *WindowState::of(QWidget *window)
{
    if (WindowState *state = find(window))
        return state;
    return new WindowState(window);
}

WindowState *WindowState::find(const QWidget *window)
{
    return window ? window->findChild<WindowState *>(QStringLiteral("wm::WindowState"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void WindowState::watchNativeWindow()
{
    if (QWindow *handle = static_cast<QWidget *>(parent())->windowHandle())
        handle->installEventFilter(this);
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if (canvas && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
        auto *window = static_cast<QWidget *>(parent());
        if (watched != window && watched != window->windowHandle())
            return false;
        // Qt has recorded the exposure before this event; the rest needs no answer.
        if (event->type() == QEvent::Expose && window->windowHandle()->isExposed()
            && canvas->window() == window->windowHandle()->winId())
            canvas->setExposures(false);
        return true;
    }
    // The show event comes after the native window exists and before it is
    // mapped; a window manager drops _NET_WM_STATE on every unmap, and Qt may
    // re-create the native window, so the states are written again each time.
    if (event->type() != QEvent::Show || watched != parent())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    QByteArrayList states;
    if (skipTaskbar)
        states << "_NET_WM_STATE_SKIP_TASKBAR" << "_NET_WM_STATE_SKIP_PAGER";
    if (keepAbove)
        states << "_NET_WM_STATE_ABOVE" << "_NET_WM_STATE_STAYS_ON_TOP";
    if (!states.isEmpty())
        x11::addStatesBeforeMap(window, states);
    // Qt learns from the first exposure of each mapping that the window shows.
    if (canvas)
        canvas->setExposures(true);
    // The first mapped frame already has the shape of what it shows.
    if (colorKeyed)
        updateColorKeyShape(window);
    return false;
}

}  // namespace wm
