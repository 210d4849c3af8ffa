// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace wm::x11 {

// Reaches the server over the xcb connection Qt already runs on, and answers with null or a NONE
// value when something is missing. Callers take connection() first, since atom() and rootOf() use
// the pointer they are given unchecked. The caches are plain function statics without a lock, so
// calls belong on one thread.
xcb_connection_t *connection()
{
    // Asked several times a tick; the native interface lookup is not free.
    static const QGuiApplication *askedOf = nullptr;
    static xcb_connection_t *answer = nullptr;
    // Keyed on the application object, so a null answer is kept too, and a new QGuiApplication is
    // asked afresh.
    if (qGuiApp != askedOf) {
        askedOf = qGuiApp;
        const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        answer = x11 ? x11->connection() : nullptr;
    }
    return answer;
}

xcb_window_t nativeWindow(const QWidget *widget)
{
    // QWindow::winId() creates the platform window when there is none; checking first keeps a mere
    // question from doing that.
    if (!widget || !widget->windowHandle() || !widget->testAttribute(Qt::WA_WState_Created))
        return xcb_window_t(XCB_WINDOW_NONE);
    return xcb_window_t(widget->windowHandle()->winId());
}

// Atoms live as long as the server; one round trip per name and process.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    const auto cookie = xcb_intern_atom(c, 0, quint16(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                        &std::free);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed lookup is not kept, so the next call asks again.
    if (value != xcb_atom_t(XCB_ATOM_NONE))
        cache.insert(name, value);
    return value;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    // Waits for a round trip on each call.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> reply(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace wm::x11
