#include "window_state.h"

#include "window_manager.h"
#include "x11_net_wm_state.h"
#include "x11_shape.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

#include <utility>

namespace wm {

WindowState::WindowState(QWidget *window) : QObject(window)
{
    setObjectName(QStringLiteral("wm::WindowState"));
    window->installEventFilter(this);
}

WindowState::~WindowState() { x11::forgetShape(shapedWindow); }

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

void WindowState::followPaints()
{
    if (followingPaints_)
        return;
    followingPaints_ = true;
    for (QWidget *child : static_cast<QWidget *>(parent())->findChildren<QWidget *>())
        watch(child);
}

void WindowState::watch(QObject *object)
{
    if (object != this)
        object->installEventFilter(this);
}

void WindowState::notePaint(QWidget *widget, const QRegion &region)
{
    auto *window = static_cast<QWidget *>(parent());
    if (rendering || !colorKeyed || widget->window() != window)
        return;  // our own render(), or a popup (the menu) parented to the window
    painted += widget == window ? region : region.translated(widget->mapTo(window, QPoint()));
    if (reshapeQueued_)
        return;
    // Queued: it runs once the paint in progress has been flushed.
    reshapeQueued_ = true;
    QMetaObject::invokeMethod(this, &WindowState::reshapeFromPaints, Qt::QueuedConnection);
}

void WindowState::reshapeFromPaints()
{
    reshapeQueued_ = false;
    updateColorKeyShapeFromPaint(static_cast<QWidget *>(parent()), std::exchange(painted, QRegion()));
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && followingPaints_) {
        notePaint(static_cast<QWidget *>(watched), static_cast<QPaintEvent *>(event)->region());
        return false;
    }
    if (event->type() == QEvent::ChildAdded && followingPaints_) {
        watch(static_cast<QChildEvent *>(event)->child());
        return false;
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
    // The first mapped frame already has the shape of what it shows.
    if (colorKeyed)
        updateColorKeyShape(window);
    return false;
}

}  // namespace wm
