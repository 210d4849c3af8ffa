// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's first show, wall clock, as the user opens it from the
// strip's menu: the settings command until the X server has the dialog mapped,
// exposed and painted, and the private dirty memory the show adds. A first
// show happens once a process, with cold caches, so each round is a process
// of its own; run it on a real X server:
//   tests/support/xserver/xrun.sh -- bench_dialog_first_show [ROUNDS]
// It prints each round and the medians with the spread (min to max).
#include "fiftable.h"
#include "form1.h"
#include "scripted_ip_helper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using testsupport::makeAdapter;
using testsupport::makeRow;

// Waits until the X server has handled every request sent so far.
void syncWithServer()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The process's private dirty memory (kB), as bench/footprint reads it.
long privateDirtyKb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').first().toLong();
    return -1;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One process's first show: start-up as the program runs it, the strip shown
// and a few ticks past, then the settings command. Prints three figures: the
// command itself (building, polishing, creating the window), until painted
// (ms), and the private dirty memory it added (kB).
int oneRound()
{
    testsupport::ScriptedIpHelper ip;
    ip.scriptIfTable({makeRow(1, "lo"), makeRow(2, "enp3s0"), makeRow(3, "wlp2s0")});
    ip.scriptAdapters({makeAdapter("enp3s0", "192.0.2.10", "255.255.255.0"),
                       makeAdapter("wlp2s0", "198.51.100.20", "255.255.255.0")});
    AppState state;
    QTemporaryDir dir;
    fIfTable dialog(ip, state, {dir.path(), dir.filePath("velkaro.lock")}, [](int) {});
    if (dialog.Load() != fIfTable::Startup::Running)
        return 1;
    dialog.Timer1.stop();
    for (std::uint32_t second = 1; second <= 3; ++second) {
        ip.setEntry(makeRow(2, "enp3s0", second * 40000, second * 9000));
        dialog.tick();
    }
    settle(300);
    const long dirtyBefore = privateDirtyKb();

    QElapsedTimer timer;
    timer.start();
    dialog.meter().settingsCommand();
    const double commandMs = timer.nsecsElapsed() / 1e6;
    while (!(dialog.windowHandle() && dialog.windowHandle()->isExposed()) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();  // the paint of the exposure
    syncWithServer();
    const double shownMs = timer.nsecsElapsed() / 1e6;
    if (!dialog.isVisible() || timer.elapsed() >= 10000)
        return 1;
    settle(300);
    std::printf("%.2f %.2f %ld\n", commandMs, shownMs, privateDirtyKb() - dirtyBefore);
    return 0;
}

struct Spread {
    double median, min, max;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--once") == 0) {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return oneRound();
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QCoreApplication app(argc, argv);
    std::vector<double> command, shown, added;
    for (int i = 0; i < rounds; ++i) {
        QProcess round;
        round.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        if (!round.waitForFinished(30000) || round.exitStatus() != QProcess::NormalExit || round.exitCode() != 0) {
            std::fprintf(stderr, "round %d failed: %s\n", i + 1, round.readAllStandardError().constData());
            return 1;
        }
        double c = 0, s = 0, a = 0;
        if (std::sscanf(round.readAllStandardOutput().constData(), "%lf %lf %lf", &c, &s, &a) != 3)
            return 1;
        std::printf("round %d: settings command %.2f ms, shown and painted %.2f ms, private dirty +%.0f kB\n",
                    i + 1, c, s, a);
        command.push_back(c);
        shown.push_back(s);
        added.push_back(a);
    }
    const Spread c = spreadOf(command), s = spreadOf(shown), a = spreadOf(added);
    std::printf("first show over %d rounds: command median %.2f ms (%.2f to %.2f), "
                "shown median %.2f ms (%.2f to %.2f), private dirty added median %.0f kB (%.0f to %.0f)\n",
                rounds, c.median, c.min, c.max, s.median, s.min, s.max, a.median, a.min, a.max);
    return 0;
}
