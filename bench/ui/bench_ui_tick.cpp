// SPDX-License-Identifier: GPL-3.0-or-later
// One tick as the user sees it, on a real X server (run it through
// run_bench_ui.sh): the sample, the core, the label and bar updates, the
// strip's shape, the repaint, and a round trip so the server has drawn it.
#include "color_key_region.h"
#include "fiftable.h"
#include "form1.h"
#include "netstat/linux/linux_ip_helper.h"
#include "platform_setup.h"
#include "scripted_ip_helper.h"
#include "window_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

using testsupport::makeAdapter;
using testsupport::makeRow;

// Waits until the X server has handled every request sent so far.
void syncWithServer()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The program as start-up leaves it, the strip shown, on scripted queries so
// the figure does not depend on this machine's traffic.
struct RunningProgram {
    testsupport::ScriptedIpHelper ip;
    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<fIfTable> dialog;
    std::uint32_t counter = 1000000;
    unsigned step = 0;

    RunningProgram()
    {
        ip.scriptIfTable({makeRow(1, "lo"), makeRow(2, "enp3s0"), makeRow(3, "wlp2s0")});
        ip.scriptAdapters({makeAdapter("enp3s0", "192.0.2.10", "255.255.255.0"),
                           makeAdapter("wlp2s0", "198.51.100.20", "255.255.255.0")});
        dialog = std::make_unique<fIfTable>(ip, state, fIfTable::Places{dir.path(), dir.filePath("velkaro.lock")},
                                            [](int) {});
        if (dialog->Load() != fIfTable::Startup::Running)
            std::abort();
        dialog->Timer1.stop();  // the benchmark drives the ticks
        settle(300);
    }
    // The next sample: grows by one of four amounts, so values and bars change.
    void nextSample(bool changing)
    {
        static const std::uint32_t steps[] = {37000, 512000, 3000, 250000};
        if (changing)
            counter += steps[step++ % 4];
        ip.setEntry(makeRow(2, "enp3s0", counter, counter / 3));
    }
};

RunningProgram &program()
{
    static RunningProgram running;
    return running;
}

// Argument 1: every tick changes the values and bars; 0: a steady line.
void BM_FullTick(benchmark::State &state)
{
    RunningProgram &p = program();
    const bool changing = state.range(0) == 1;
    for (auto _ : state) {
        p.nextSample(changing);
        p.dialog->tick();
        QCoreApplication::processEvents();  // the repaint Qt has queued
        syncWithServer();
    }
}
BENCHMARK(BM_FullTick)->ArgName("changing")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Counts the events of the kinds that wake the event loop after a tick: a
// layout pass asked for, a repaint, and any other posted event.
class PostedEvents : public QObject {
public:
    PostedEvents() { qApp->installEventFilter(this); }
    ~PostedEvents() override { qApp->removeEventFilter(this); }
    long layoutRequests = 0;
    long updateRequests = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        else if (event->type() == QEvent::UpdateRequest)
            ++updateRequests;
        return false;
    }
};

// The changing tick with the settings dialog shown: its value labels, detail
// boxes and counter labels are written too. The counters say what each tick
// posts beyond the strip's own repaint.
void BM_FullTickDialogOpen(benchmark::State &state)
{
    RunningProgram &p = program();
    p.dialog->meter().settingsCommand();
    settle(300);
    PostedEvents posted;
    for (auto _ : state) {
        p.nextSample(true);
        p.dialog->tick();
        QCoreApplication::processEvents();
        syncWithServer();
    }
    const auto perTick = benchmark::Counter::kAvgIterations;
    state.counters["layout_requests"] = benchmark::Counter(double(posted.layoutRequests), perTick);
    state.counters["update_requests"] = benchmark::Counter(double(posted.updateRequests), perTick);
    p.dialog->hide();
    settle(100);
}
BENCHMARK(BM_FullTickDialogOpen)->Unit(benchmark::kMicrosecond);

// The same with this machine's own netlink answers for the first adapter: what
// a user's tick costs. Back-to-back ticks see little traffic, so this is
// mostly the steady case with the real sample.
void BM_FullTickLinux(benchmark::State &state)
{
    netstat::linux_impl::LinuxIpHelper ip;
    AppState appState;
    QTemporaryDir dir;
    fIfTable dialog(ip, appState, {dir.path(), dir.filePath("velkaro.lock")}, [](int) {});
    if (dialog.Load() != fIfTable::Startup::Running) {
        state.SkipWithError("start-up did not reach the running strip (no adapter?)");
        return;
    }
    dialog.Timer1.stop();
    settle(300);
    for (auto _ : state) {
        dialog.tick();
        QCoreApplication::processEvents();
        syncWithServer();
    }
}
BENCHMARK(BM_FullTickLinux)->Unit(benchmark::kMicrosecond);

// The shape alone: the strip rendered and scanned, the new shape sent.
void BM_ShapeUpdate(benchmark::State &state)
{
    Form1 &strip = program().dialog->meter();
    int height = 0;
    for (auto _ : state) {
        height = (height + 1370) % 9990;
        strip.setBar(meter::Way::Send, {10000 - height, height});
        wm::updateColorKeyShape(&strip);
        syncWithServer();
    }
}
BENCHMARK(BM_ShapeUpdate)->Unit(benchmark::kMicrosecond);

// The row scan alone, on the strip's own image.
void BM_RowScan(benchmark::State &state)
{
    const QImage image = program().dialog->meter().grab().toImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(wm::colorKeyRegion(image, qRgb(0, 0, 0)));
}
BENCHMARK(BM_RowScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installFontSubstitutes();  // as main does: the strip's fonts are the Japanese faces
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program().dialog.reset();
    return 0;
}
