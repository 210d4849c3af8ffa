// SPDX-License-Identifier: GPL-3.0-or-later
// Velkaro: the network-traffic meter strip.
#include "app_state.h"
#include "command_line.h"
#include "fiftable.h"
#include "instance_lock.h"
#include "platform_setup.h"
#include "session_restart.h"
#include "velkaro_version.h"
#include "wm/display.h"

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
    // Qt's own event loop rather than GLib's: the meter waits on a timer and a
    // few sockets and needs nothing GLib adds, and each tick wakes it for less.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");

    // Qt aborts when it finds no display; say why in plain words instead.
    const wm::DisplayStart display = wm::startDisplay(::getuid());
    if (display.outcome == wm::DisplayStart::Outcome::NoDisplay) {
        std::fputs(display.message.constData(), stderr);
        return 1;
    }
    if (display.outcome == wm::DisplayStart::Outcome::HeldElsewhere)
        return 0;

    QApplication app(argc, argv);
    wm::claimOnQtConnection();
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
