// SPDX-License-Identifier: GPL-3.0-or-later
// One whole tick, from the row search to the new counts, and its costliest parts.
#include "meter/details.h"
#include "meter/display.h"
#include "meter/pictures.h"
#include "meter/tick.h"
#include "scripted_ip_helper.h"

#include <benchmark/benchmark.h>

namespace {

using testsupport::makeAdapter;
using testsupport::makeRow;

class BenchClock : public meter::MonotonicClock {
public:
    std::int64_t nowMs() const override { return ms; }
    std::int64_t ms = 0;
};

// Argument 0 runs in the C locale, 1 in de_DE (other separators).
QLocale localeFor(const benchmark::State& state)
{
    return state.range(0) == 0 ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany);
}

// One tick a second for the benchmark's iterations, the chosen link (index,
// named wlp2s0) counting on. The script's update stays in the loop: a map
// write, small beside the tick, and cheaper than pausing the timer around it.
void runTicks(benchmark::State& state, testsupport::ScriptedIpHelper& ip, BenchClock& clock, meter::Tick& tick,
              const std::vector<netstat::MIB_IFROW>& rows, const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo,
              const meter::LiveSettings& live, std::uint32_t index)
{
    double prevGet = 0;
    double prevSend = 0;
    std::uint32_t counter = 1000000;
    for (auto _ : state) {
        counter += 123457;
        ip.setEntry(makeRow(index, "wlp2s0", counter, counter / 3));
        ip.entryIndices.clear();
        clock.ms += 1000;
        const meter::TickResult r = tick.run(rows, adaptInfo, live, prevGet, prevSend);
        r.keepPreviousCounts(prevGet, prevSend);
        benchmark::DoNotOptimize(r);
    }
}

// A desktop's worth of interfaces, the chosen one in the middle, with DHCP so
// that the lease texts are written too.
void BM_Tick(benchmark::State& state)
{
    testsupport::ScriptedIpHelper ip;
    BenchClock clock;
    meter::Tick tick(ip, clock, localeFor(state));
    const std::vector<netstat::MIB_IFROW> rows{makeRow(1, "lo"), makeRow(2, "enp3s0"), makeRow(3, "wlp2s0"),
                                               makeRow(4, "docker0"), makeRow(5, "veth-a")};
    std::vector<netstat::IP_ADAPTER_INFO> adaptInfo{makeAdapter("enp3s0", "192.0.2.10", "255.255.255.0"),
                                                    makeAdapter("wlp2s0", "198.51.100.20", "255.255.255.0")};
    adaptInfo[1].DhcpEnabled = 1;
    adaptInfo[1].AddressLength = 6;
    adaptInfo[1].LeaseObtained = 1700000000;
    adaptInfo[1].LeaseExpires = 1700086400;
    const meter::LiveSettings live{"wlp2s0", 1, "KB", "MB"};
    runTicks(state, ip, clock, tick, rows, adaptInfo, live, 3);
}
BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->ArgName("de_DE");

// The row search on a host with many links (containers, VPNs): the chosen
// one among 500, the last row, so every row's name is compared each second.
// Argument 1: the caller tells the tick of table changes (none come), so the
// search is kept from tick to tick.
void BM_TickManyLinks(benchmark::State& state)
{
    testsupport::ScriptedIpHelper ip;
    BenchClock clock;
    meter::Tick tick(ip, clock, QLocale::c());
    std::vector<netstat::MIB_IFROW> rows;
    for (std::uint32_t i = 1; i < 500; ++i)
        rows.push_back(makeRow(i, ("veth" + std::to_string(i)).c_str()));
    rows.push_back(makeRow(500, "wlp2s0"));
    const std::vector<netstat::IP_ADAPTER_INFO> adaptInfo{makeAdapter("wlp2s0", "198.51.100.20", "255.255.255.0")};
    const meter::LiveSettings live{"wlp2s0", 0, "KB", "MB"};
    if (state.range(0) == 1)
        tick.tableChanged();
    runTicks(state, ip, clock, tick, rows, adaptInfo, live, 500);
}
BENCHMARK(BM_TickManyLinks)->Arg(0)->Arg(1)->ArgName("told");

void BM_DisplayText(benchmark::State& state)
{
    const QLocale locale = localeFor(state);
    double value = 0.0;
    for (auto _ : state) {
        value = value > 1100 ? 0.0 : value + 0.731;
        benchmark::DoNotOptimize(meter::displayText(value, locale));
    }
}
BENCHMARK(BM_DisplayText)->Arg(0)->Arg(1)->ArgName("de_DE");

// The display text and its bar as the tick makes them, the symbols asked once.
void BM_ShownValue(benchmark::State& state)
{
    const meter::Pictures pictures(localeFor(state));
    double value = 0.0;
    for (auto _ : state) {
        value = value > 1100 ? 0.0 : value + 0.731;
        benchmark::DoNotOptimize(pictures.shown(value));
    }
}
BENCHMARK(BM_ShownValue)->Arg(0)->Arg(1)->ArgName("de_DE");

void BM_LeaseText(benchmark::State& state)
{
    const QLocale locale = localeFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(meter::leaseText(1700000000, locale));
}
BENCHMARK(BM_LeaseText)->Arg(0)->Arg(1)->ArgName("de_DE");

}  // namespace

BENCHMARK_MAIN();
