// SPDX-License-Identifier: GPL-3.0-or-later
// Velkaro: the network-traffic meter strip.
#include "app_state.h"
#include "command_line.h"
#include "fiftable.h"
#include "instance_lock.h"
#include "platform_setup.h"
#include "session_restart.h"
#include "velkaro_version.h"
#include "wm/x11/instance_selection.h"
#include "wm/x11/x_display.h"

#include "netstat/make_ip_helper.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = ui::handleCommandLine(argc, argv))
        return *status;
    ui::restartInCurrentFolder();
    // The program runs for weeks on a few kilobytes a tick: one heap for all
    // threads rather than an arena each, and large blocks (a window-sized
    // picture at start-up) given back when freed instead of left in the heap.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    // Qt aborts when it finds no display; say why in plain words instead.
    const ui::PlatformChoice choice = ui::choosePlatform(qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QPA_PLATFORM", choice.platform);
    const QByteArray display = qgetenv("DISPLAY");
    if (choice.needsXDisplay && !wm::x11::xDisplayUsable(display)) {
        std::fputs(ui::noDisplayMessage(display, qgetenv("WAYLAND_DISPLAY")).constData(), stderr);
        return 1;
    }
    // One instance per user on one X server, whatever else the environment
    // holds: the server's selection decides. The lock file that start-up takes
    // stays behind it as a second line, and is the only one without X.
    wm::x11::InstanceSelection selection;
    if (choice.needsXDisplay &&
        selection.acquire(display, wm::x11::InstanceSelection::nameForUser(::getuid())) ==
            wm::x11::InstanceSelection::Outcome::HeldElsewhere)
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaro"));
    QApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION_RECORD));
    QApplication::setDesktopFileName(QStringLiteral("org.velkaro.Velkaro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velkaro-32.png")));
    // The strip is a tool window: hiding the dialog must never end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installFontSubstitutes();

    const std::unique_ptr<netstat::IpHelper> ipHelper = netstat::makeIpHelper();
    AppState state;
    fIfTable dialog(*ipHelper, state, {QDir::currentPath(), ui::InstanceLock::defaultPath()});
    if (dialog.Load() == fIfTable::Startup::OtherInstance)
        return 0;
    return app.exec();
}
