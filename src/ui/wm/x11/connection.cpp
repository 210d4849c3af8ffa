#include "connection.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace wm::x11 {

xcb_connection_t *connection()
{
    // Asked several times a tick; the native interface lookup is not free.
    static const QGuiApplication *askedOf = nullptr;
    static xcb_connection_t *answer = nullptr;
    if (qGuiApp != askedOf) {
        askedOf = qGuiApp;
        const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        answer = x11 ? x11->connection() : nullptr;
    }
    return answer;
}

xcb_window_t nativeWindow(const QWidget *widget)
{
    if (!widget || !widget->windowHandle() || !widget->testAttribute(Qt::WA_WState_Created))
        return xcb_window_t(XCB_WINDOW_NONE);
    return xcb_window_t(widget->windowHandle()->winId());
}

}  // namespace wm::x11
