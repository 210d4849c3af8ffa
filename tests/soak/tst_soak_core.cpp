// SPDX-License-Identifier: GPL-3.0-or-later
// 100,000 ticks through the core, with the scripted queries serving wraps,
// vanished interfaces, refreshes, adapter and unit changes: every tick's output
// stays sound, and memory stays flat.
#include "adapter_list_model.h"
#include "meter/tick.h"
#include "netstat/adapter_list.h"
#include "netstat/if_table.h"
#include "resident_memory.h"
#include "scripted_ip_helper.h"
#include "soak_network.h"
#include "soak_schedule.h"

#include <QTest>

using namespace meter;

namespace {

const QStringList kUnits{"B", "KB", "MB", "", "kb"};

class StepClock : public MonotonicClock {
public:
    std::int64_t nowMs() const override { return ms; }
    std::int64_t ms = 0;
};

// The dialog's state without its widgets: the tables, the lists, the applied
// settings and the previous counts, kept as the window layer keeps them.
struct CoreMeter {
    CoreMeter() : tick(ip, clock, QLocale::c())
    {
        refresh();
        live.getUnit = live.sendUnit = QStringLiteral("KB");
    }

    void refresh()
    {
        network.scriptRefresh();
        view.refusals.clear();  // the error boxes a user would have closed
        netstat::GetAdaptInfo(ip, adaptInfo, view, appliedIfName);
        netstat::GetIfTableInfo(ip, ifRows);
        live.ifName = view.currentText();
        live.ifIndex = view.selected;
        // The helper records every call; a soak must not grow through its own bookkeeping.
        ip.entryIndices.clear();
        ip.ifTableSizesIn.clear();
        ip.adaptersSizesIn.clear();
    }

    void chooseAdapter(int index)
    {
        if (view.entries.isEmpty())
            return;
        live.ifIndex = index % view.entries.size();
        live.ifName = view.entries[live.ifIndex];
    }

    void apply()
    {
        appliedIfName = live.ifName;
        appliedGetUnit = live.getUnit;
        appliedSendUnit = live.sendUnit;
    }

    TickResult runTick()
    {
        clock.ms += 1000;
        TickResult r = tick.run(ifRows, adaptInfo, live, prevGetBytes, prevSendBytes);
        r.keepPreviousCounts(prevGetBytes, prevSendBytes);
        return r;
    }

    testsupport::ScriptedIpHelper ip;
    soak::SoakNetwork network{ip};
    StepClock clock;
    Tick tick;
    std::vector<netstat::MIB_IFROW> ifRows;
    std::vector<netstat::IP_ADAPTER_INFO> adaptInfo;
    testsupport::AdapterListModel view;
    LiveSettings live;
    QString appliedIfName, appliedGetUnit, appliedSendUnit;
    double prevGetBytes = 0;
    double prevSendBytes = 0;
};

// The shared schedule, carried out on the core alone; a late tick now and then.
void happenBefore(int i, CoreMeter& m)
{
    soak::happenBefore(i, m.network, m.live.ifName.toStdString(),
                       {.chooseUnits =
                            [&m](int round) {
                                m.live.getUnit = kUnits[round % kUnits.size()];
                                m.live.sendUnit = kUnits[(round + 2) % kUnits.size()];
                            },
                        .chooseAdapter = [&m](int n) { m.chooseAdapter(n); },
                        .refresh = [&m] { m.refresh(); },
                        .apply = [&m] { m.apply(); },
                        .extra =
                            [&m](int tick) {
                                if (tick % 777 == 0)
                                    m.clock.ms += 1700;
                            }});
}

// Empty when the tick's output is sound, else what is wrong.
QString unsoundness(const TickResult& r, const CoreMeter& m, bool watchedAnswers)
{
    if (m.live.ifIndex < 0)
        return r.stoppedAt == TickStep::Details ? QString() : QStringLiteral("no adapter, yet no stop at the details");
    if (r.stoppedAt)
        return QStringLiteral("stopped at step %1").arg(static_cast<int>(*r.stoppedAt));
    for (const auto& [text, bar] : {std::pair{r.getValue(), r.shape1()}, std::pair{r.sendValue(), r.shape2()}}) {
        if (const QString wrong = soak::unsoundValue(text, bar); !wrong.isEmpty())
            return wrong;
    }
    if (!watchedAnswers && (r.getValue() != QLatin1String("0.00") || r.sendValue() != QLatin1String("0.00")))
        return QStringLiteral("a vanished interface shows %1 / %2").arg(r.getValue(), r.sendValue());
    for (double prev : {m.prevGetBytes, m.prevSendBytes}) {
        if (!(prev >= 0 && prev <= 4294967295.0))
            return QStringLiteral("previous count %1").arg(prev);
    }
    return {};
}

}  // namespace

class SoakCoreTest : public QObject {
    Q_OBJECT

private slots:
    void hundredThousandTicks();
};

void SoakCoreTest::hundredThousandTicks()
{
    CoreMeter m;
    long long baseline = -1;
    int stopped = 0;
    for (int i = 1; i <= soak::kTicks; ++i) {
        happenBefore(i, m);
        const bool watchedAnswers = m.network.answers(m.live.ifName.toStdString());
        const TickResult r = m.runTick();
        const QString wrong = unsoundness(r, m, watchedAnswers);
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(wrong)));
        stopped += r.stoppedAt ? 1 : 0;
        if (i == soak::kWarmUpTicks)
            baseline = soak::residentBytes();
    }
    QCOMPARE(m.ip.unscriptedCalls, 0);
    QVERIFY2(stopped > 0, "the soak never ran without an adapter");

    soak::verifyFlatMemory(baseline);
}

QTEST_GUILESS_MAIN(SoakCoreTest)
#include "tst_soak_core.moc"
