#include "window_state.h"

#include "window_manager.h"
#include "x11_net_wm_state.h"

#include <QEvent>
#include <QWidget>

namespace wm {

WindowState::WindowState(QWidget *window) : QObject(window)
{
    setObjectName(QStringLiteral("wm::WindowState"));
    window->installEventFilter(this);
}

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

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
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
    // The first mapped frame already has the shape of what it shows.
    if (colorKeyed)
        updateColorKeyShape(window);
    return false;
}

}  // namespace wm
