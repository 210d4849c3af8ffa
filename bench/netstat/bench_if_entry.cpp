// SPDX-License-Identifier: GPL-3.0-or-later
// The per-second query against the cost of reading /proc/net/dev, with 1 and
// with 200 links in a private network namespace.
#include "netns.h"
#include "netstat/linux/linux_ip_helper.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using netstat::MIB_IFROW;
using netstat::linux_impl::LinuxIpHelper;
namespace netns = testsupport::netns;

namespace {

// Times three ways of getting interface counters: GetIfEntry for a single index, a text scan of
// /proc/net/dev, and GetIfTable for the whole table. main enters the private network first, then
// runs two rounds, one on loopback alone and one after addLinks has filled the namespace.
// registerAt queues the same three benchmarks for each round, with the link count in their names.
// A set-up that fails prints its reason and exits with 0, so it counts as skipped.
struct Counters {
    unsigned long long in = 0, out = 0;
};

// What a meter without netlink would do each second: read the whole file and
// pick out one interface's line.
bool readProcNetDev(const std::string& name, Counters& counters)
{
    std::FILE* file = std::fopen("/proc/net/dev", "re");
    if (!file)
        return false;
    char line[512];
    bool found = false;
    // Reading stops at the matching line, so the cost depends on where the interface stands in the
    // file.
    while (!found && std::fgets(line, sizeof line, file)) {
        char* colon = std::strchr(line, ':');
        // The two header lines have no colon and are passed over here.
        if (!colon)
            continue;
        *colon = '\0';
        // Names are padded on the left; with the colon overwritten, what follows the spaces is the
        // bare name.
        const char* start = line + std::strspn(line, " ");
        if (name != start)
            continue;
        unsigned long long field[9];
        // The first eight columns are the receive side, so field[0] is bytes received and
        // field[8], the ninth, bytes sent.
        found = std::sscanf(colon + 1, "%llu %llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1],
                            &field[2], &field[3], &field[4], &field[5], &field[6], &field[7], &field[8])
                == 9;
        counters = {field[0], field[8]};
    }
    std::fclose(file);
    return found;
}

void registerAt(int links, LinuxIpHelper& helper, unsigned index, const std::string& name)
{
    const std::string suffix = "/links:" + std::to_string(links);
    // The body runs later, inside RunSpecifiedBenchmarks, so helper is held by reference and must
    // outlive that call.
    benchmark::RegisterBenchmark(("GetIfEntry" + suffix).c_str(), [&helper, index](benchmark::State& state) {
        for (auto _ : state) {
            MIB_IFROW row{};
            row.dwIndex = index;
            if (helper.GetIfEntry(row) != netstat::NO_ERROR) {
                state.SkipWithError("GetIfEntry failed");
                break;
            }
            benchmark::DoNotOptimize(row.dwInOctets);
        }
    });
    benchmark::RegisterBenchmark(("ProcNetDev" + suffix).c_str(), [name](benchmark::State& state) {
        for (auto _ : state) {
            Counters counters;
            if (!readProcNetDev(name, counters)) {
                state.SkipWithError("no line in /proc/net/dev");
                break;
            }
            benchmark::DoNotOptimize(counters);
        }
    });
    benchmark::RegisterBenchmark(("GetIfTable" + suffix).c_str(), [&helper](benchmark::State& state) {
        // Allocated once outside the timed loop, so the figure leaves out the 1 MiB allocation.
        std::vector<std::uint8_t> buffer(1 << 20);
        for (auto _ : state) {
            // Set afresh each pass, so that nothing the call leaves in it reaches the next one.
            std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
            if (helper.GetIfTable(buffer.data(), size, true) != netstat::NO_ERROR) {
                state.SkipWithError("GetIfTable failed");
                break;
            }
        }
    });
}

// 99 veth pairs and one more whose far end lives in the peer: with loopback,
// exactly 200 links here.
bool addLinks(const netns::PeerNamespace& peer)
{
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("bv%1").arg(i);
        if (!netns::ip({"link", "add", name, "type", "veth", "peer", "name", name + "p"}).ok)
            return false;
    }
    return netns::ip({"link", "set", "bv99p", "netns", peer.pidText()}).ok;
}

}  // namespace

int main(int argc, char** argv)
{
    netns::enterPrivateNetwork();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!netns::available()) {
        std::fprintf(stderr, "skipped: no private network namespace: %s\n",
                     qPrintable(netns::unavailableReason()));
        return 0;
    }
    netns::PeerNamespace peer;
    LinuxIpHelper helper;
    if (!peer.isRunning() || !netns::ip({"link", "set", "lo", "up"}).ok) {
        std::fprintf(stderr, "skipped: could not set up the namespaces\n");
        return 0;
    }

    // One reporter for both rounds: the library's default one does not survive
    // a second round.
    benchmark::ConsoleReporter reporter;
    registerAt(1, helper, netns::linkIndex("lo"), "lo");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Without this the second round would run the "links:1" benchmarks again, with 200 links
    // present.
    benchmark::ClearRegisteredBenchmarks();

    if (!addLinks(peer)) {
        std::fprintf(stderr, "skipped: could not make 200 links\n");
        return 0;
    }
    // The index is looked up only now, because bv99 does not exist until addLinks has run.
    registerAt(200, helper, netns::linkIndex("bv99"), "bv99");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
