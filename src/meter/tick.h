// SPDX-License-Identifier: GPL-3.0-or-later
// The one-second tick: the core of the meter, without widgets.
//
// It reads the tables, the live settings (the dialog's three lists) and the
// previous counts, asks for one interface's counters, and returns everything
// the window layer is to write, together with how far it got.
#pragma once

#include "meter/clock.h"
#include "meter/display.h"
#include "meter/kept_details.h"
#include "meter/pictures.h"
#include "meter/rate.h"
#include "meter/row_names.h"
#include "meter/way.h"
#include "netstat/adapter_list.h"
#include "netstat/ip_helper.h"
#include "netstat/records.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace meter {

// The live settings, as the dialog's lists hold them at this moment.
struct LiveSettings {
    QString ifName;    // text of cboIfName
    int ifIndex = -1;  // selected index of cboIfName, -1 when nothing is selected
    QString getUnit;   // text of Combo1 (receive)
    QString sendUnit;  // text of Combo2 (send)

    const QString& unit(Way way) const { return way == Way::Receive ? getUnit : sendUnit; }
};

// The tick's twelve steps, in their order.
enum class TickStep {
    RowSearch = 1,
    Sample,
    Details,
    CounterTexts,
    ReceiveValue,
    ReceiveText,
    ReceiveBar,
    ReceivePrevious,
    SendValue,
    SendText,
    SendBar,
    SendPrevious,
};

// The four steps of one way, from its value to its new previous count.
struct WaySteps {
    TickStep value;
    TickStep text;
    TickStep bar;
    TickStep previous;
};
inline constexpr WaySteps waySteps(Way way)
{
    if (way == Way::Receive)
        return {TickStep::ReceiveValue, TickStep::ReceiveText, TickStep::ReceiveBar, TickStep::ReceivePrevious};
    return {TickStep::SendValue, TickStep::SendText, TickStep::SendBar, TickStep::SendPrevious};
}

// What a tick gives one way.
struct WayResult {
    QString counterText;  // the counter as "#,##0": getLabel, sendLabel
    QString valueText;    // the display text: Label1 and getValue, Label2 and sendValue
    Bar bar;              // Shape1, Shape2; twips
    double prevBytes = 0;  // the new previous count (the input's when its step did not run)
};

struct TickResult {
    // Steps 1 to completedSteps ran; a stop skips all later ones.
    int completedSteps = 0;
    std::optional<TickStep> stoppedAt;

    std::array<QString, netstat::kDetailBoxes> details;  // Text1(0) to Text1(8)
    PerWay<WayResult> ways;
    // The sample found the table out of date: no row has the adapter's name, or
    // the platform no longer knows the row's index (a link removed, or removed
    // and made again under a new index). Reloading the table mends it.
    bool interfaceGone = false;

    bool ran(TickStep step) const { return completedSteps >= static_cast<int>(step); }
    const WayResult& operator[](Way way) const { return ways[way]; }

    // Each way's new previous count into prev, where that way's step ran: a
    // stopped tick keeps the count it did not reach.
    void keepPreviousCounts(double& prevGetBytes, double& prevSendBytes) const
    {
        const PerWay<double*> prev{{&prevGetBytes, &prevSendBytes}};
        for (const Way way : kWays) {
            if (ran(waySteps(way).previous))
                *prev[way] = ways[way].prevBytes;
        }
    }

    // The outputs by the names of the controls they go to.
    const QString& getLabel() const { return ways[Way::Receive].counterText; }
    const QString& sendLabel() const { return ways[Way::Send].counterText; }
    const QString& getValue() const { return ways[Way::Receive].valueText; }
    const QString& sendValue() const { return ways[Way::Send].valueText; }
    const Bar& shape1() const { return ways[Way::Receive].bar; }
    const Bar& shape2() const { return ways[Way::Send].bar; }
    double prevGetBytes() const { return ways[Way::Receive].prevBytes; }
    double prevSendBytes() const { return ways[Way::Send].prevBytes; }
};

class Tick {
public:
    // The clock only serves to notice a late tick; the locale gives the pictures'
    // separators. Both outlive the Tick.
    Tick(netstat::IpHelper& ipHelper, const MonotonicClock& clock, QLocale locale = QLocale::system());

    // Runs steps 1 to 12. Never throws: any failure ends the tick at the step
    // where it happened, reported in stoppedAt.
    TickResult run(const std::vector<netstat::MIB_IFROW>& ifRows,
                   const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo, const LiveSettings& live,
                   double prevGetBytes, double prevSendBytes);

    // For a caller that tells the tick of every change to the interface table
    // it hands to run (a reload, a row written): from the first call on, the
    // row search is kept from tick to tick while the table and the adapter's
    // name stay the same, and made again after the next call. A caller that
    // never calls it gets a whole search, every row compared, every tick.
    void tableChanged();

private:
    struct Sample;
    std::optional<std::size_t> searchRow(const std::vector<netstat::MIB_IFROW>& ifRows, const QString& ifName);
    void runWay(Way way, const LiveSettings& live, const Sample& sample, TickResult& result);

    netstat::IpHelper& ipHelper_;
    const MonotonicClock& clock_;
    Pictures pictures_;
    RowNames rowNames_;
    // The last row search, kept while the caller tells of table changes.
    struct KeptSearch {
        QString ifName;
        const netstat::MIB_IFROW* rows = nullptr;  // the table searched, to be safe
        std::size_t count = 0;
        std::optional<std::size_t> match;
    };
    bool toldOfChanges_ = false;
    std::optional<KeptSearch> keptSearch_;
    KeptDetails details_;
    // Where the previous counts came from, to tell a wrap from another
    // interface and an on-time tick from a late one. They follow the counts
    // this tick returned, so the caller keeps those in AppState.
    PerWay<std::optional<CountOrigin>> origins_;
};

}  // namespace meter
