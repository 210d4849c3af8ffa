// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/tick.h"

#include "netstat/failure.h"

#include <exception>
#include <optional>

namespace meter {

using netstat::Failure;

namespace {

// Counts the steps as they finish, so a stop knows where it happened.
class StepCounter {
public:
    explicit StepCounter(TickResult& result) : result_(result) {}
    TickStep current() const { return static_cast<TickStep>(result_.completedSteps + 1); }
    void done() { ++result_.completedSteps; }

private:
    TickResult& result_;
};

std::uint32_t counterOf(const netstat::MIB_IFROW& row, Way way)
{
    return way == Way::Receive ? row.dwInOctets : row.dwOutOctets;
}

}  // namespace

struct Tick::Sample {
    netstat::MIB_IFROW row{};
    bool answered = false;
    std::int64_t atMs = 0;
};

Tick::Tick(netstat::IpHelper& ipHelper, const MonotonicClock& clock, QLocale locale)
    : ipHelper_(ipHelper), clock_(clock), pictures_(locale), details_(std::move(locale))
{
}

// The last row whose description equals the adapter's. None when no row does:
// the interface is not in the table (any more, or not yet), and another row's
// counters would only show another link's traffic under this name.
std::optional<std::size_t> Tick::searchRow(const std::vector<netstat::MIB_IFROW>& ifRows, const QString& ifName)
{
    if (ifRows.empty())
        throw Failure(Failure::Kind::OutOfBounds, "the interface table is not loaded");
    if (keptSearch_ && keptSearch_->ifName == ifName && keptSearch_->rows == ifRows.data()
        && keptSearch_->count == ifRows.size())
        return keptSearch_->match;
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < ifRows.size(); ++i) {
        if (rowNames_.name(ifRows, i) == ifName)
            match = i;
    }
    if (toldOfChanges_)
        keptSearch_ = KeptSearch{ifName, ifRows.data(), ifRows.size(), match};
    return match;
}

void Tick::tableChanged()
{
    toldOfChanges_ = true;
    keptSearch_.reset();
}

// One way's four steps: value, text, bar, previous count.
void Tick::runWay(Way way, const LiveSettings& live, const Sample& sample, TickResult& result)
{
    StepCounter steps(result);
    WayResult& out = result.ways[way];
    std::optional<CountOrigin>& origin = origins_[way];
    // The counter text is read back once: both steps that need its number read the same text.
    std::optional<double> count;
    const auto counted = [&] {
        if (!count)
            count = pictures_.counterCount(counterOf(sample.row, way), out.counterText);
        if (!count)
            throw Failure(Failure::Kind::Conversion, "a counter text does not read back as a number");
        return *count;
    };
    double value = 0.0;
    if (const auto divisor = unitDivisor(live.unit(way))) {
        const CounterSample now{counted(), sample.answered, sample.row.dwIndex, sample.atMs};
        value = octetsToShow(now, out.prevBytes, origin) / *divisor;
    }
    steps.done();

    Pictures::Shown shown = pictures_.shown(value);
    out.valueText = std::move(shown.text);
    steps.done();

    if (!shown.bar)
        throw Failure(Failure::Kind::Conversion, "the display text does not read back as a number");
    out.bar = *shown.bar;
    steps.done();

    // A vanished interface's zeroed record is no count: the previous one stays.
    // The origin changes only here, together with the count it describes.
    if (sample.answered) {
        out.prevBytes = counted();
        origin = CountOrigin{out.prevBytes, sample.row.dwIndex, sample.atMs};
    }
    steps.done();
}

TickResult Tick::run(const std::vector<netstat::MIB_IFROW>& ifRows,
                     const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, const LiveSettings& live,
                     double prevGetBytes, double prevSendBytes)
{
    TickResult result;
    result.ways[Way::Receive].prevBytes = prevGetBytes;
    result.ways[Way::Send].prevBytes = prevSendBytes;
    StepCounter steps(result);
    try {
        const std::optional<std::size_t> row = searchRow(ifRows, live.ifName);
        steps.done();

        // No row is sampled as a vanished interface: a zeroed record, no answer.
        Sample sample;
        if (row) {
            sample.row.dwIndex = ifRows[*row].dwIndex;
            const std::uint32_t answer = ipHelper_.GetIfEntry(sample.row);
            sample.answered = answer == netstat::NO_ERROR;
            result.interfaceGone = answer == netstat::ERROR_FILE_NOT_FOUND;
        } else {
            result.interfaceGone = true;
        }
        sample.atMs = clock_.nowMs();
        steps.done();

        const auto* details = details_.details(adaptInfo, live.ifIndex);
        if (!details)
            throw Failure(Failure::Kind::OutOfBounds, "no adapter is selected");
        result.details = *details;
        steps.done();

        for (const Way way : kWays)
            result.ways[way].counterText = pictures_.counterText(counterOf(sample.row, way));
        steps.done();

        for (const Way way : kWays)
            runWay(way, live, sample, result);
    } catch (const std::exception&) {
        // The tick's one guard: it ends silently, keeping what the earlier steps wrote.
        result.stoppedAt = steps.current();
    }
    return result;
}

}  // namespace meter
