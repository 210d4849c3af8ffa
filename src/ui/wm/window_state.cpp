// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_state.h"

#include "window_manager.h"

#include <QEvent>
#include <QWidget>

namespace wm {

WindowState::WindowState(QWidget *window) : QObject(window), native(backend().attach(window))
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

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes after the native window exists and before it is
    // mapped: the backend writes what a mapping drops, and the first mapped
    // frame already has the shape of what it shows.
    if (event->type() != QEvent::Show || watched != parent())
        return false;
    native->aboutToShow();
    if (colorKeyed)
        updateColorKeyShape(static_cast<QWidget *>(watched));
    return false;
}

}  // namespace wm
