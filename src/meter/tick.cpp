// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/tick.h"

#include "meter/details.h"
#include "netstat/byte_to_str.h"
#include "netstat/failure.h"

#include <exception>
#include <optional>

namespace meter {

namespace {

using netstat::Failure;

// Counts the steps as they finish, so a stop knows where it happened.
class StepCounter {
public:
    explicit StepCounter(TickResult& result) : result_(result) {}
    TickStep current() const { return static_cast<TickStep>(result_.completedSteps + 1); }
    void done() { ++result_.completedSteps; }

private:
    TickResult& result_;
};

// One direction's inputs and outputs: receive (steps 5-8) or send (9-12).
struct Direction {
    const QString& unit;
    const QString& counterText;
    QString& valueText;
    Bar& bar;
    double& prev;  // in: the previous count; out: the new one
    std::optional<CountOrigin>& origin;
};

struct Sample {
    netstat::MIB_IFROW row{};
    bool answered = false;
    std::int64_t atMs = 0;
};

// The last row whose description equals the adapter's. None when no row does:
// the interface is not in the table (any more, or not yet), and another row's
// counters would only show another link's traffic under this name.
std::optional<std::size_t> searchRow(const std::vector<netstat::MIB_IFROW>& ifRows, const QString& ifName)
{
    if (ifRows.empty())
        throw Failure(Failure::Kind::OutOfBounds, "the interface table is not loaded");
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < ifRows.size(); ++i) {
        if (netstat::ByteToStr(ifRows[i].bDescr) == ifName)
            match = i;
    }
    return match;
}

double readBackOrFail(const QString& text, const QLocale& locale)
{
    const auto number = readBack(text, locale);
    if (!number)
        throw Failure(Failure::Kind::Conversion, "a text of the tick does not read back as a number");
    return *number;
}

void runDirection(const Direction& d, const Sample& sample, const QLocale& locale, StepCounter& steps)
{
    // The caption is read back once: both steps that need its number read the same text.
    std::optional<double> count;
    const auto counted = [&] {
        if (!count)
            count = readBackOrFail(d.counterText, locale);
        return *count;
    };
    double value = 0.0;
    if (const auto divisor = unitDivisor(d.unit)) {
        const CounterSample now{counted(), sample.answered, sample.row.dwIndex, sample.atMs};
        value = octetsToShow(now, d.prev, d.origin) / *divisor;
    }
    steps.done();

    d.valueText = displayText(value, locale);
    steps.done();

    const auto bar = barFromText(d.valueText, locale);
    if (!bar)
        throw Failure(Failure::Kind::Conversion, "the display text does not read back as a number");
    d.bar = *bar;
    steps.done();

    // A vanished interface's zeroed record is no count: the previous one stays.
    // The origin changes only here, together with the count it describes.
    if (sample.answered) {
        d.prev = counted();
        d.origin = CountOrigin{d.prev, sample.row.dwIndex, sample.atMs};
    }
    steps.done();
}

}  // namespace

Tick::Tick(netstat::IpHelper& ipHelper, const MonotonicClock& clock, QLocale locale)
    : ipHelper_(ipHelper), clock_(clock), locale_(std::move(locale))
{
}

TickResult Tick::run(const std::vector<netstat::MIB_IFROW>& ifRows,
                     const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, const LiveSettings& live,
                     double prevGetBytes, double prevSendBytes)
{
    TickResult result;
    result.prevGetBytes = prevGetBytes;
    result.prevSendBytes = prevSendBytes;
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

        const auto details = adapterDetails(adaptInfo, live.ifIndex, locale_);
        if (!details)
            throw Failure(Failure::Kind::OutOfBounds, "no adapter is selected");
        result.details = *details;
        steps.done();

        result.getLabel = formatCounter(sample.row.dwInOctets, locale_);
        result.sendLabel = formatCounter(sample.row.dwOutOctets, locale_);
        steps.done();

        runDirection({live.getUnit, result.getLabel, result.getValue, result.shape1, result.prevGetBytes,
                      receiveOrigin_},
                     sample, locale_, steps);
        runDirection({live.sendUnit, result.sendLabel, result.sendValue, result.shape2, result.prevSendBytes,
                      sendOrigin_},
                     sample, locale_, steps);
    } catch (const std::exception&) {
        // The tick's one guard: it ends silently, keeping what the earlier steps wrote.
        result.stoppedAt = steps.current();
    }
    return result;
}

}  // namespace meter
