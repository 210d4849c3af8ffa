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

#include <QRegularExpression>
#include <QTest>

using namespace meter;

namespace {

constexpr int kTicks = 100'000;
// One whole round of the events below, so that every path has run once.
constexpr int kWarmUpTicks = 10'000;
const QStringList kUnits{"B", "KB", "MB", "", "kb"};
// The display rule's shapes; a last decimal may carry into the next range's look
// (99.96 shows 100.0, 9.996 shows 10.00).
const QRegularExpression kDisplayText(
    QStringLiteral("^(999|[1-9]\\d\\d|100\\.0|[1-9]\\d\\.\\d|10\\.00|\\d\\.\\d\\d)$"));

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
        if (r.ran(TickStep::ReceivePrevious))
            prevGetBytes = r.prevGetBytes;
        if (r.ran(TickStep::SendPrevious))
            prevSendBytes = r.prevSendBytes;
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

// What the world does before tick i.
void happenBefore(int i, CoreMeter& m)
{
    const std::string watched = m.live.ifName.toStdString();
    if (i % 1000 == 500)
        m.network.vanish(watched, 2);
    if (i % 5000 == 2500)
        m.network.nearWrap(watched);
    if (i % 97 == 0) {
        m.live.getUnit = kUnits[(i / 97) % kUnits.size()];
        m.live.sendUnit = kUnits[(i / 97 + 2) % kUnits.size()];
    }
    if (i % 1500 == 750)
        m.chooseAdapter(i / 1500);
    if (i % 10000 == 9000) {  // every adapter unplugged, until the next refresh
        m.network.replaceAdapters(0);
        m.refresh();
    }
    if (i % 2000 == 1999) {
        if ((i / 2000) % 2 == 0)
            m.network.replaceAdapters(1 + (i / 4000) % 3);
        m.refresh();
    }
    if (i % 331 == 0)
        m.apply();
    if (i % 777 == 0)
        m.clock.ms += 1700;  // a late tick
    m.network.advance();
}

// Empty when the tick's output is sound, else what is wrong.
QString unsoundness(const TickResult& r, const CoreMeter& m, bool watchedAnswers)
{
    if (m.live.ifIndex < 0)
        return r.stoppedAt == TickStep::Details ? QString() : QStringLiteral("no adapter, yet no stop at the details");
    if (r.stoppedAt)
        return QStringLiteral("stopped at step %1").arg(static_cast<int>(*r.stoppedAt));
    for (const auto& [text, bar] : {std::pair{r.getValue, r.shape1}, std::pair{r.sendValue, r.shape2}}) {
        if (!kDisplayText.match(text).hasMatch())
            return QStringLiteral("display text '%1'").arg(text);
        if (bar.height < 0 || bar.height > 9990 || bar.top + bar.height != 10000)
            return QStringLiteral("bar top %1 height %2").arg(bar.top).arg(bar.height);
    }
    if (!watchedAnswers && (r.getValue != QLatin1String("0.00") || r.sendValue != QLatin1String("0.00")))
        return QStringLiteral("a vanished interface shows %1 / %2").arg(r.getValue, r.sendValue);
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
    for (int i = 1; i <= kTicks; ++i) {
        happenBefore(i, m);
        const bool watchedAnswers = m.network.answers(m.live.ifName.toStdString());
        const TickResult r = m.runTick();
        const QString wrong = unsoundness(r, m, watchedAnswers);
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(wrong)));
        stopped += r.stoppedAt ? 1 : 0;
        if (i == kWarmUpTicks)
            baseline = soak::residentBytes();
    }
    QCOMPARE(m.ip.unscriptedCalls, 0);
    QVERIFY2(stopped > 0, "the soak never ran without an adapter");

    const long long growth = soak::residentBytes() - baseline;
    qInfo("resident set grew by %lld bytes after the warm-up", growth);
    if (!soak::kResidentSetIsMeaningful) {
        qInfo("not checked: under AddressSanitizer the resident set holds its quarantine; "
              "LeakSanitizer checks at exit instead");
        return;
    }
    QVERIFY(baseline > 0);
    QVERIFY2(growth < soak::kAllowedGrowthBytes, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
}

QTEST_GUILESS_MAIN(SoakCoreTest)
#include "tst_soak_core.moc"
