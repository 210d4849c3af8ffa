// SPDX-License-Identifier: GPL-3.0-or-later
// The one-second tick: the core of the meter, without widgets.
//
// It reads the tables, the live settings (the dialog's three lists) and the
// previous counts, asks for one interface's counters, and returns everything
// the window layer is to write, together with how far it got.
#pragma once

#include "meter/clock.h"
#include "meter/display.h"
#include "meter/rate.h"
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

// The two ways a tick measures; each has its unit, counter, value, bar and
// previous count.
enum class Way { Receive, Send };
inline constexpr std::array<Way, 2> kWays{Way::Receive, Way::Send};

struct TickResult {
    // Steps 1 to completedSteps ran; a stop skips all later ones.
    int completedSteps = 0;
    std::optional<TickStep> stoppedAt;

    std::array<QString, netstat::kDetailBoxes> details;  // Text1(0) to Text1(8)
    QString getLabel;   // receive counter text, "#,##0"
    QString sendLabel;  // send counter text
    QString getValue;   // receive display text, for Label1 and getValue
    QString sendValue;  // send display text, for Label2 and sendValue
    Bar shape1;         // receive bar, twips
    Bar shape2;         // send bar, twips
    double prevGetBytes = 0;   // the new previous counts, to be kept in AppState
    double prevSendBytes = 0;  // (equal to the inputs when those steps did not run)
    // The sample found the table out of date: no row has the adapter's name, or
    // the platform no longer knows the row's index (a link removed, or removed
    // and made again under a new index). Reloading the table mends it.
    bool interfaceGone = false;

    bool ran(TickStep step) const { return completedSteps >= static_cast<int>(step); }

    // One way's outputs and the steps that wrote them.
    struct WayResult {
        const QString& valueText;
        const Bar& bar;
        double prevBytes;
        TickStep textStep;
        TickStep barStep;
        TickStep previousStep;
    };
    WayResult way(Way w) const
    {
        if (w == Way::Receive)
            return {getValue, shape1, prevGetBytes, TickStep::ReceiveText, TickStep::ReceiveBar,
                    TickStep::ReceivePrevious};
        return {sendValue, shape2, prevSendBytes, TickStep::SendText, TickStep::SendBar, TickStep::SendPrevious};
    }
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

private:
    netstat::IpHelper& ipHelper_;
    const MonotonicClock& clock_;
    QLocale locale_;
    // Where the previous counts came from, to tell a wrap from another
    // interface and an on-time tick from a late one. They follow the counts
    // this tick returned, so the caller keeps those in AppState.
    std::optional<CountOrigin> receiveOrigin_;
    std::optional<CountOrigin> sendOrigin_;
};

}  // namespace meter
