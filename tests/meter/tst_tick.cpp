// SPDX-License-Identifier: GPL-3.0-or-later
// The whole tick against the scripted queries and a clock the test moves.
#include "meter/tick.h"
#include "netstat/byte_to_str.h"
#include "scripted_ip_helper.h"

#include <QTest>

#include <functional>

using namespace meter;
using meter::TickStep;
using testsupport::makeAdapter;
using testsupport::makeRow;
using testsupport::ScriptedIpHelper;

namespace meter {
// Runs whole ticks through one fixture that joins scripted interface counters, a clock set by hand
// and the state kept between ticks. A test sets counters, ticks for a first count, changes the
// counters and ticks again to see a rate. The tick object carries its own memory from one run to
// the next, while the previous counts travel in and out through the fixture. Counters must
// therefore be set before the tick that is to see them, and one fixture serves one sequence of
// ticks.
char* toString(const Bar& bar)
{
    return QTest::toString(QStringLiteral("top %1 height %2").arg(bar.top).arg(bar.height));
}
}  // namespace meter

namespace {

const QLocale kGermany(QLocale::German, QLocale::Germany);
// Zero height with the top at 10000, the bottom edge of the scale.
constexpr Bar kNoBar{10000, 0};

class TestClock : public MonotonicClock {
public:
    // Time stands still until a test changes ms, so the elapsed time is exact and no test has to
    // wait.
    std::int64_t nowMs() const override { return ms; }
    std::int64_t ms = 0;
};

// What the dialog and AppState hold between ticks, and the tick itself.
struct Meter {
    explicit Meter(const QLocale& locale = QLocale::c()) : tick(ip, clock, locale)
    {
        // The interface indices start at 1 and the adapter list leaves out "lo". A position in one
        // list is therefore not a position in the other: veth-a has index 2 but is adapter 0.
        rows = {makeRow(1, "lo"), makeRow(2, "veth-a"), makeRow(3, "veth-b")};
        adaptInfo = {makeAdapter("veth-a", "192.0.2.10"), makeAdapter("veth-b", "198.51.100.10")};
        // The 0 is a position in adaptInfo, not an interface index. The name picks the row to
        // query, and the position picks the adapter details.
        live = {"veth-a", 0, "KB", "KB"};
        // Each row gets an entry, so a query for any of them has an answer even when the test sets
        // no counters.
        for (const auto& row : rows)
            ip.setEntry(row);
    }

    void setCounters(std::uint32_t index, std::uint32_t in, std::uint32_t out,
                     std::uint32_t answer = netstat::NO_ERROR)
    {
        // The name can stay empty because the search by name goes through rows. This changes only
        // the scripted answer and leaves rows as they are.
        netstat::MIB_IFROW row = makeRow(index, "", in, out);
        ip.setEntry(row, answer);
    }

    // One tick at the given time; the previous counts are kept as the window
    // layer keeps them, only from the steps that ran.
    TickResult tickAt(std::int64_t ms)
    {
        clock.ms = ms;
        TickResult r = tick.run(rows, adaptInfo, live, prevGetBytes, prevSendBytes);
        r.keepPreviousCounts(prevGetBytes, prevSendBytes);
        return r;
    }

    // Members are built in the order of their declaration. The queries and the clock must stay
    // above tick, whose constructor is given both.
    ScriptedIpHelper ip;
    TestClock clock;
    Tick tick;
    // The loaded interface table. Replacing it in a test plays the part of a table that was loaded
    // again.
    std::vector<netstat::MIB_IFROW> rows;
    std::vector<netstat::IP_ADAPTER_INFO> adaptInfo;
    LiveSettings live;
    // Counts in octets, whatever unit is shown. A double holds each 32-bit counter exactly.
    double prevGetBytes = 0;
    double prevSendBytes = 0;
};

}  // namespace

class TickTest : public QObject {
    Q_OBJECT

private slots:
    void firstTickIsBaseline_data();
    void firstTickIsBaseline();
    void units_data();
    void units();
    void rowSearch_data();
    void rowSearch();
    void wrapCountsPassedBytes();
    void adapterSwitch();
    void vanishedInterfaceShowsZero();
    void remadeLinkStartsAfresh();
    void changedRecordsAreReadAgain_data();
    void changedRecordsAreReadAgain();
    void toldTableChangesAreSearchedAgain_data();
    void toldTableChangesAreSearchedAgain();
    void lateTick_data();
    void lateTick();
    void stops_data();
    void stops();
    void stoppedTickLeavesCountsForNext();
};

void TickTest::firstTickIsBaseline_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("getLabel");
    QTest::addColumn<QString>("sendLabel");
    QTest::addColumn<QString>("zero");
    QTest::newRow("C") << QLocale::c() << "3,000,000,000" << "1,234,567" << "0.00";
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "3,000,000,000" << "1,234,567"
                           << "0.00";
    QTest::newRow("de_DE") << kGermany << "3.000.000.000" << "1.234.567" << "0,00";
}

// The first count has nothing before it: it is the baseline, not a rate.
void TickTest::firstTickIsBaseline()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, getLabel);
    QFETCH(QString, sendLabel);
    QFETCH(QString, zero);
    Meter m(locale);
    m.setCounters(2, 3000000000u, 1234567);
    TickResult r = m.tickAt(0);
    QCOMPARE(r.completedSteps, 12);
    QVERIFY(!r.stoppedAt);
    QCOMPARE(m.ip.entryIndices, std::vector<std::uint32_t>{2});
    QCOMPARE(r.details[1], QStringLiteral("192.0.2.10"));
    QCOMPARE(r.getLabel(), getLabel);
    QCOMPARE(r.sendLabel(), sendLabel);
    QCOMPARE(r.getValue(), zero);
    QCOMPARE(r.sendValue(), zero);
    QCOMPARE(r.shape1(), kNoBar);
    QCOMPARE(r.shape2(), kNoBar);
    QCOMPARE(r.prevGetBytes(), 3000000000.0);
    QCOMPARE(r.prevSendBytes(), 1234567.0);
    QVERIFY(!r.interfaceGone);
    // The second tick is the plain one-second difference.
    m.setCounters(2, 3000000000u + 125000, 1234567 + 20480);
    r = m.tickAt(1000);
    QCOMPARE(r.getValue(), QStringLiteral("122"));
    QCOMPARE(r.shape1(), (Bar{10000 - 1220, 1220}));
    QCOMPARE(r.sendValue(), locale.toString(20.0, 'f', 1));
}

// A unit divides by powers of 1024: 38359 octets are 37.46 KB, shown as "37,5", and 1572864 are
// 1.5 MB. The unit must match exactly. Another case or a trailing space gives zero, not a fallback
// to some default unit.
void TickTest::units_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<std::uint32_t>("octets");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::newRow("C: 1024 in KB") << QLocale::c() << "KB" << 1024u << "1.00" << 10;
    QTest::newRow("de_DE: 1024 in KB") << kGermany << "KB" << 1024u << "1,00" << 10;
    QTest::newRow("de_DE: 37.46 KB") << kGermany << "KB" << 38359u << "37,5" << 375;
    QTest::newRow("C: 998 B") << QLocale::c() << "B" << 998u << "998" << 9980;
    QTest::newRow("C: 5000 B") << QLocale::c() << "B" << 5000u << "999" << 9990;
    QTest::newRow("de_DE: 1.5 MB") << kGermany << "MB" << 1572864u << "1,50" << 15;
    QTest::newRow("C: lower-case unit") << QLocale::c() << "kb" << 1024u << "0.00" << 0;
    QTest::newRow("C: no unit") << QLocale::c() << "" << 1024u << "0.00" << 0;
    QTest::newRow("de_DE: unit with a space") << kGermany << "B " << 1024u << "0,00" << 0;
}

void TickTest::units()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, unit);
    QFETCH(std::uint32_t, octets);
    QFETCH(QString, text);
    QFETCH(int, height);
    Meter m(locale);
    m.live.getUnit = m.live.sendUnit = unit;
    m.setCounters(2, 5000000, 7000000);
    m.tickAt(0);
    m.setCounters(2, 5000000 + octets, 7000000 + octets);
    const TickResult r = m.tickAt(1000);
    QCOMPARE(r.getValue(), text);
    QCOMPARE(r.sendValue(), text);
    QCOMPARE(r.shape1(), (Bar{10000 - height, height}));
    QCOMPARE(r.shape2(), (Bar{10000 - height, height}));
    // The counts are kept in octets, whatever the unit.
    QCOMPARE(r.prevGetBytes(), 5000000.0 + octets);
    QCOMPARE(r.prevSendBytes(), 7000000.0 + octets);
}

void TickTest::rowSearch_data()
{
    QTest::addColumn<QString>("ifName");
    QTest::addColumn<std::vector<std::uint32_t>>("asked");
    QTest::newRow("single match") << "wlan0" << std::vector<std::uint32_t>{7};
    QTest::newRow("last match wins") << "veth-a" << std::vector<std::uint32_t>{5};
    // No row of that name: nothing is asked, least of all row 0 (loopback).
    QTest::newRow("no match asks nothing") << "eth9" << std::vector<std::uint32_t>{};
    QTest::newRow("case matters") << "VETH-A" << std::vector<std::uint32_t>{};
    QTest::newRow("no trimming") << "veth-a " << std::vector<std::uint32_t>{};
}

void TickTest::rowSearch()
{
    QFETCH(QString, ifName);
    QFETCH(std::vector<std::uint32_t>, asked);
    Meter m;
    // "veth-a" appears twice, with indices 2 and 5, to show that the later row is the one queried.
    m.rows = {makeRow(1, "lo"), makeRow(2, "veth-a"), makeRow(5, "veth-a"), makeRow(7, "wlan0")};
    for (const auto& row : m.rows)
        m.ip.setEntry(makeRow(row.dwIndex, "", 1000000, 1000000));
    // The adapter position stays at 0, so the details still resolve and a name without a row does
    // not stop the tick.
    m.live.ifName = ifName;
    const TickResult r = m.tickAt(0);
    QVERIFY(!r.stoppedAt);
    QCOMPARE(m.ip.entryIndices, asked);
    // A name that matches no row is reported the same way as an interface that went away.
    QCOMPARE(r.interfaceGone, asked.empty());
}

void TickTest::wrapCountsPassedBytes()
{
    Meter m;
    m.live.getUnit = m.live.sendUnit = "B";
    m.setCounters(2, 4294967000u, 4294967295u);
    m.tickAt(0);
    m.setCounters(2, 500, 99);
    const TickResult r = m.tickAt(1000);
    QCOMPARE(r.getValue(), QStringLiteral("796"));
    QCOMPARE(r.shape1(), (Bar{10000 - 7960, 7960}));
    QCOMPARE(r.sendValue(), QStringLiteral("100"));
    QCOMPARE(r.prevGetBytes(), 500.0);
    QCOMPARE(r.prevSendBytes(), 99.0);
}

void TickTest::adapterSwitch()
{
    Meter m;
    m.setCounters(2, 10000000, 10000000);
    m.setCounters(3, 90000000, 2000);
    m.tickAt(0);
    m.setCounters(2, 10000000 + 4096, 10000000 + 4096);
    m.tickAt(1000);
    // Another interface's counter is no difference to the old count, higher or
    // lower: its first tick is a baseline.
    m.live.ifName = "veth-b";
    m.live.ifIndex = 1;
    TickResult r = m.tickAt(2000);
    QCOMPARE(r.details[1], QStringLiteral("198.51.100.10"));
    QCOMPARE(r.getValue(), QStringLiteral("0.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("0.00"));
    QCOMPARE(r.shape1(), kNoBar);
    QCOMPARE(r.shape2(), kNoBar);
    // Afterwards the new interface's own differences.
    m.setCounters(3, 90000000 + 2048, 2000 + 512);
    r = m.tickAt(3000);
    QCOMPARE(r.getValue(), QStringLiteral("2.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("0.50"));
}

void TickTest::vanishedInterfaceShowsZero()
{
    Meter m;
    m.setCounters(2, 1000000, 2000000);
    m.tickAt(0);
    m.setCounters(2, 0, 0, netstat::ERROR_FILE_NOT_FOUND);
    TickResult r = m.tickAt(1000);
    QCOMPARE(r.completedSteps, 12);
    QCOMPARE(r.getLabel(), QStringLiteral("0"));
    QCOMPARE(r.getValue(), QStringLiteral("0.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("0.00"));
    QCOMPARE(r.shape1(), kNoBar);
    QCOMPARE(r.shape2(), kNoBar);
    QCOMPARE(r.prevGetBytes(), 1000000.0);
    QCOMPARE(r.prevSendBytes(), 2000000.0);
    // Back again: the difference spans both seconds since the kept count.
    m.setCounters(2, 1000000 + 4096, 2000000 + 2048);
    r = m.tickAt(2000);
    QCOMPARE(r.getValue(), QStringLiteral("2.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("1.00"));
}

// A link removed and made again under its name gets a new index: the tick on
// the old index reports the table out of date; once the table has the new row,
// its first count is a baseline (no jump from the old link's count), then rates.
void TickTest::remadeLinkStartsAfresh()
{
    Meter m;
    m.setCounters(2, 50000000, 60000000);
    m.tickAt(0);
    m.ip.entries.erase(2);
    TickResult r = m.tickAt(1000);
    QVERIFY(r.interfaceGone);
    QCOMPARE(r.getValue(), QStringLiteral("0.00"));
    QCOMPARE(r.prevGetBytes(), 50000000.0);

    m.rows = {makeRow(1, "lo"), makeRow(3, "veth-b"), makeRow(9, "veth-a")};
    m.setCounters(9, 700, 90000000);
    r = m.tickAt(2000);
    QVERIFY(!r.interfaceGone);
    QCOMPARE(m.ip.entryIndices.back(), 9u);
    QCOMPARE(r.getValue(), QStringLiteral("0.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("0.00"));
    QCOMPARE(r.shape1(), kNoBar);
    QCOMPARE(r.shape2(), kNoBar);
    m.setCounters(9, 700 + 5120, 90000000 + 1024);
    r = m.tickAt(3000);
    QCOMPARE(r.getValue(), QStringLiteral("5.00"));
    QCOMPARE(r.sendValue(), QStringLiteral("1.00"));
}

// The tick keeps each row's name and the adapter's texts between seconds:
// a record changed in place, with the table's size and the index the same,
// is read again at the next tick.
void TickTest::changedRecordsAreReadAgain_data()
{
    QTest::addColumn<std::function<void(Meter&)>>("change");
    QTest::addColumn<std::vector<std::uint32_t>>("asked");
    QTest::addColumn<QString>("address");
    const auto rename = [](const char* from, const char* to) {
        return std::function<void(Meter&)>([from, to](Meter& m) {
            for (auto& row : m.rows) {
                if (netstat::ByteToStr(row.bDescr) == QLatin1String(from))
                    row = makeRow(row.dwIndex, to);
            }
        });
    };
    QTest::newRow("the watched row renamed away") << rename("veth-a", "veth-x") << std::vector<std::uint32_t>{}
                                                  << "192.0.2.10";
    QTest::newRow("a row renamed to the name") << rename("veth-b", "veth-a") << std::vector<std::uint32_t>{3}
                                               << "192.0.2.10";
    QTest::newRow("the name's bytes continued") << rename("veth-a", "veth-ab") << std::vector<std::uint32_t>{}
                                                << "192.0.2.10";
    QTest::newRow("the adapter's address changed")
        << std::function<void(Meter&)>([](Meter& m) { m.adaptInfo[0] = makeAdapter("veth-a", "192.0.2.99"); })
        << std::vector<std::uint32_t>{2} << "192.0.2.99";
    QTest::newRow("another adapter in its place")
        << std::function<void(Meter&)>([](Meter& m) { std::swap(m.adaptInfo[0], m.adaptInfo[1]); })
        << std::vector<std::uint32_t>{2} << "198.51.100.10";
}

void TickTest::changedRecordsAreReadAgain()
{
    QFETCH(std::function<void(Meter&)>, change);
    QFETCH(std::vector<std::uint32_t>, asked);
    QFETCH(QString, address);
    Meter m;
    QCOMPARE(m.tickAt(0).details[1], QStringLiteral("192.0.2.10"));
    change(m);
    m.ip.entryIndices.clear();
    const TickResult r = m.tickAt(1000);
    QVERIFY(!r.stoppedAt);
    QCOMPARE(m.ip.entryIndices, asked);
    QCOMPARE(r.details[1], address);
}

// A caller that tells of table changes lets the tick keep its row search; a
// told change, or another adapter's name, is searched again at the next tick.
// The reload keeps the table's size, so the vector may keep its buffer too.
void TickTest::toldTableChangesAreSearchedAgain_data()
{
    QTest::addColumn<std::function<void(Meter&)>>("change");
    QTest::addColumn<std::vector<std::uint32_t>>("asked");
    QTest::newRow("a reload, told")
        << std::function<void(Meter&)>([](Meter& m) {
               m.rows = {makeRow(1, "lo"), makeRow(3, "veth-b"), makeRow(9, "veth-a")};
               m.tick.tableChanged();
           })
        << std::vector<std::uint32_t>{9};
    QTest::newRow("another adapter chosen")
        << std::function<void(Meter&)>([](Meter& m) { m.live.ifName = QStringLiteral("veth-b"); })
        << std::vector<std::uint32_t>{3};
}

void TickTest::toldTableChangesAreSearchedAgain()
{
    QFETCH(std::function<void(Meter&)>, change);
    QFETCH(std::vector<std::uint32_t>, asked);
    Meter m;
    m.tick.tableChanged();
    m.ip.setEntry(makeRow(9, "veth-a"));
    m.tickAt(0);
    m.tickAt(1000);
    QCOMPARE(m.ip.entryIndices, (std::vector<std::uint32_t>{2, 2}));
    change(m);
    m.ip.entryIndices.clear();
    QVERIFY(!m.tickAt(2000).stoppedAt);
    QCOMPARE(m.ip.entryIndices, asked);
}

// Up to 1500 ms the difference counts as one second's worth, so an early tick at 400 ms shows
// "3.00" and not 7.50. Beyond that it is divided by the real time: 3072 octets over 1.501 s give
// 2.00 KB, and 60000000 over 600 s give 97.66, shown as "97.7".
void TickTest::lateTick_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<std::uint32_t>("octets");
    QTest::addColumn<QString>("text");
    QTest::newRow("on time") << 1000 << 3072u << "3.00";
    QTest::newRow("early") << 400 << 3072u << "3.00";
    QTest::newRow("1.5 s is still on time") << 1500 << 3072u << "3.00";
    QTest::newRow("just late") << 1501 << 3072u << "2.00";
    QTest::newRow("after a suspend") << 600000 << 60000000u << "97.7";
}

void TickTest::lateTick()
{
    QFETCH(int, elapsedMs);
    QFETCH(std::uint32_t, octets);
    QFETCH(QString, text);
    Meter m;
    m.setCounters(2, 1000, 1000);
    m.tickAt(5000);
    m.setCounters(2, 1000 + octets, 1000 + octets);
    const TickResult r = m.tickAt(5000 + elapsedMs);
    QCOMPARE(r.getValue(), text);
    QCOMPARE(r.sendValue(), text);
    QCOMPARE(r.prevGetBytes(), 1000.0 + octets);
}

void TickTest::stops_data()
{
    QTest::addColumn<bool>("loadRows");
    QTest::addColumn<int>("ifIndex");
    QTest::addColumn<TickStep>("stoppedAt");
    QTest::newRow("nothing selected") << true << -1 << TickStep::Details;
    // The fixture has two adapters, at 0 and 1, so 2 is the first position past the end.
    QTest::newRow("index past the list") << true << 2 << TickStep::Details;
    QTest::newRow("table not loaded") << false << 0 << TickStep::RowSearch;
}

void TickTest::stops()
{
    QFETCH(bool, loadRows);
    QFETCH(int, ifIndex);
    QFETCH(TickStep, stoppedAt);
    Meter m;
    if (!loadRows)
        m.rows.clear();
    m.live.ifIndex = ifIndex;
    m.setCounters(2, 5000, 6000);
    const TickResult r = m.tick.run(m.rows, m.adaptInfo, m.live, 123.0, 456.0);
    QCOMPARE(r.stoppedAt, std::optional<TickStep>(stoppedAt));
    QCOMPARE(r.completedSteps, static_cast<int>(stoppedAt) - 1);
    QCOMPARE(m.ip.entryIndices.size(), std::size_t(loadRows ? 1 : 0));
    for (const QString& box : r.details)
        QVERIFY(box.isNull());
    QVERIFY(r.getLabel().isNull() && r.getValue().isNull() && r.sendValue().isNull());
    QCOMPARE(r.prevGetBytes(), 123.0);
    QCOMPARE(r.prevSendBytes(), 456.0);
}

void TickTest::stoppedTickLeavesCountsForNext()
{
    Meter m;
    m.setCounters(2, 1000, 1000);
    m.tickAt(0);
    m.live.ifIndex = -1;
    m.setCounters(2, 1000 + 1024, 1000 + 1024);
    QVERIFY(m.tickAt(1000).stoppedAt);
    // The next tick measures from the last count that was kept, over 2 s.
    m.live.ifIndex = 0;
    m.setCounters(2, 1000 + 4096, 1000 + 4096);
    const TickResult r = m.tickAt(2000);
    QCOMPARE(r.getValue(), QStringLiteral("2.00"));
    QCOMPARE(r.prevGetBytes(), 1000.0 + 4096);
}

QTEST_GUILESS_MAIN(TickTest)
#include "tst_tick.moc"
