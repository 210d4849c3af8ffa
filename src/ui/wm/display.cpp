// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that picks the display backend.
#include "display.h"

#include "backend.h"
#include "qtmask/qtmask_backend.h"
#if VELKARO_WITH_X11
#include "x11/connection.h"
#include "x11/instance_selection.h"
#include "x11/x11_backend.h"
#include "x11/x_display.h"
#endif
#if VELKARO_WITH_WAYLAND
#include "wayland/wayland_backend.h"
#endif

#include <QString>

#include <optional>

namespace wm {

namespace {

std::optional<Display> &chosen()
{
    static std::optional<Display> display;
    return display;
}

#if VELKARO_WITH_X11
x11::InstanceSelection &instanceSelection()
{
    static x11::InstanceSelection selection;
    return selection;
}
#endif

}  // namespace

PlatformChoice choosePlatform(const QByteArray &qpaPlatform)
{
    const QByteArray name = qpaPlatform.trimmed();
    if (name.isEmpty() || name.startsWith("wayland") || name.startsWith("xcb"))
        return {name.startsWith("xcb") ? name : QByteArrayLiteral("xcb"), true};
    return {name, false};
}

QByteArray noDisplayMessage(const QByteArray &display, const QByteArray &waylandDisplay)
{
    const QString shown = display.isEmpty() ? QStringLiteral(u"(DISPLAY が設定されていません)")
                                            : QString::fromLocal8Bit(display);
    // On a Wayland session the user is in a desktop session already: what is
    // missing is the X server inside it.
    const QString advice = display.isEmpty() && !waylandDisplay.isEmpty()
        ? QStringLiteral(u"Wayland のセッションで動かすには XWayland が必要です。"
                         u"XWayland を有効にしてから起動してください。\n")
        : QStringLiteral(u"デスクトップのセッションの中で起動してください。\n");
    return (QStringLiteral(u"Velkaro: X ディスプレイに接続できません: %1\n").arg(shown) + advice).toLocal8Bit();
}

DisplayStart startDisplay(uid_t user)
{
    const PlatformChoice choice = choosePlatform(qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!choice.needsXDisplay) {
        chosen() = Display::QtMask;
        return {};
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
#if VELKARO_WITH_X11
    if (!x11::xDisplayUsable(display))
        return {DisplayStart::Outcome::NoDisplay, noDisplayMessage(display, waylandDisplay)};
#else
    if (display.isEmpty())
        return {DisplayStart::Outcome::NoDisplay, noDisplayMessage(display, waylandDisplay)};
#endif
    chosen() = Display::X11;
#if VELKARO_WITH_WAYLAND
    if (wayland::start(waylandDisplay))
        chosen() = Display::WaylandLayerShell;
#endif
#if VELKARO_WITH_X11
    // One instance per user on one X server, whatever else the environment
    // holds: the server's selection decides. A strip on the layer shell runs
    // its Qt on XWayland too, so X11 and Wayland starts of one session meet
    // there. The lock file that start-up takes stays behind it as a second
    // line, and is the only one without X.
    if (instanceSelection().acquire(display, x11::InstanceSelection::nameForUser(user))
        == x11::InstanceSelection::Outcome::HeldElsewhere)
        return {DisplayStart::Outcome::HeldElsewhere, {}};
#else
    (void)user;
#endif
    return {};
}

void claimOnQtConnection()
{
#if VELKARO_WITH_X11
    instanceSelection().moveTo(x11::connection());
#endif
}

Display chosenDisplay() { return chosen().value_or(Display::QtMask); }

const Backend &backend()
{
    // The display does not change while the process runs. Without a choice
    // (the tests' windows) the platform Qt runs on decides.
    static const Backend &backend = [] () -> const Backend & {
#if VELKARO_WITH_WAYLAND
        if (chosen() == Display::WaylandLayerShell)
            if (const Backend *layerShell = wayland::backend())
                return *layerShell;
#endif
#if VELKARO_WITH_X11
        if (chosen() != Display::QtMask)
            if (const Backend *x = x11::backend())
                return *x;
#endif
        return qtmask::backend();
    }();
    return backend;
}

}  // namespace wm
