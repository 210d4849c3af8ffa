// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_backend.h"

#include "net_wm_state.h"
#include "window_position.h"
#include "x11_window.h"

#include <QGuiApplication>

namespace wm::x11 {

namespace {

// Provides one shared, stateless backend that makes an X11Window per widget and passes position
// queries on.
class X11Backend final : public Backend {
public:
    std::unique_ptr<NativeWindow> attach(QWidget *window) const override
    {
        return std::make_unique<X11Window>(window);
    }
    // The qualifier reaches the free function; the bare name would find this member.
    QPoint windowPosition(const QWidget &window) const override { return x11::windowPosition(window); }
};

}  // namespace

const Backend *backend()
{
    // The caller must not delete it, and a null answer is not remembered.
    static const X11Backend instance;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !available())
        return nullptr;
    return &instance;
}

}  // namespace wm::x11
