// SPDX-License-Identifier: GPL-3.0-or-later
// The backend of a system without the queries, and the core on top of it: what
// start-up and the tick make of "not supported" everywhere.
#include "adapter_list_model.h"
#include "meter/tick.h"
#include "netstat/adapter_list.h"
#include "netstat/failure.h"
#include "netstat/if_table.h"
#include "netstat/make_ip_helper.h"
#include "netstat/unsupported/unsupported_ip_helper.h"

#include <QTest>

#include <cstring>
#include <vector>

using namespace netstat;
using testsupport::AdapterListModel;

namespace {

class FixedClock : public meter::MonotonicClock {
public:
    std::int64_t nowMs() const override { return 5000; }
};

constexpr std::uint8_t kFill = 0xa5;

}  // namespace

class UnsupportedIpHelperTest : public QObject {
    Q_OBJECT

private slots:
    void answersNotSupported_data();
    void answersNotSupported();
    void noLinkChangeNotifier();
    void isThePlatformOfThisBuild();
    void startupAndTickStopQuietly();
};

void UnsupportedIpHelperTest::answersNotSupported_data()
{
    QTest::addColumn<std::uint32_t>("size");
    QTest::newRow("first call, size 0") << std::uint32_t{0};
    QTest::newRow("a buffer of one record") << std::uint32_t{sizeof(IP_ADAPTER_INFO)};
    QTest::newRow("a large buffer") << std::uint32_t{65536};
}

// Every operation answers 50 and writes nothing: not the buffer, not the size.
void UnsupportedIpHelperTest::answersNotSupported()
{
    QFETCH(std::uint32_t, size);
    unsupported::UnsupportedIpHelper ip;
    const std::vector<std::uint8_t> untouched(std::max<std::uint32_t>(size, 1), kFill);
    std::vector<std::uint8_t> buffer = untouched;

    std::uint32_t tableSize = size;
    QCOMPARE(ip.GetIfTable(buffer.data(), tableSize, true), ERROR_NOT_SUPPORTED);
    QCOMPARE(tableSize, size);
    std::uint32_t chainSize = size;
    QCOMPARE(ip.GetAdaptersInfo(buffer.data(), chainSize), ERROR_NOT_SUPPORTED);
    QCOMPARE(chainSize, size);
    QVERIFY(buffer == untouched);

    MIB_IFROW row{};
    row.dwIndex = 2;
    MIB_IFROW asGiven = row;
    QCOMPARE(ip.GetIfEntry(row), ERROR_NOT_SUPPORTED);
    QVERIFY(std::memcmp(&row, &asGiven, sizeof row) == 0);
}

void UnsupportedIpHelperTest::noLinkChangeNotifier()
{
    unsupported::UnsupportedIpHelper ip;
    QCOMPARE(ip.linkChangeDescriptor(), -1);
    QVERIFY(!ip.takeLinkChanges());
}

void UnsupportedIpHelperTest::isThePlatformOfThisBuild()
{
    const std::unique_ptr<IpHelper> ip = makeIpHelper();
    QVERIFY(dynamic_cast<unsupported::UnsupportedIpHelper*>(ip.get()) != nullptr);
}

// Start-up's two loads and then a tick, as the dialog runs them: the adapter
// list reports refusal 50 (the dialog's "not supported" box) and stays empty,
// the table load fails for want of a size, and the tick stops at its first
// step, on the table never loaded, keeping the previous counts.
void UnsupportedIpHelperTest::startupAndTickStopQuietly()
{
    const std::unique_ptr<IpHelper> ip = makeIpHelper();
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel list;
    QString ifName = QStringLiteral("before");
    GetAdaptInfo(*ip, adaptInfo, list, ifName);
    QCOMPARE(list.refusals, std::vector<std::uint32_t>{ERROR_NOT_SUPPORTED});
    QVERIFY(list.entries.isEmpty());
    QCOMPARE(list.selected, -1);
    QCOMPARE(ifName, QStringLiteral("before"));
    QCOMPARE(adaptInfo.size(), std::size_t{1});
    const IP_ADAPTER_INFO zero{};
    QVERIFY(std::memcmp(&adaptInfo[0], &zero, sizeof zero) == 0);

    std::vector<MIB_IFROW> ifRows;
    try {
        GetIfTableInfo(*ip, ifRows);
        QFAIL("the table load went through without a size");
    } catch (const Failure& f) {
        QCOMPARE(f.kind(), Failure::Kind::NoBuffer);
    }
    QVERIFY(ifRows.empty());

    FixedClock clock;
    meter::Tick tick(*ip, clock, QLocale::c());
    const meter::TickResult r = tick.run(ifRows, adaptInfo, {list.currentText(), list.selected, "KB", "KB"}, 7, 9);
    QCOMPARE(r.stoppedAt, std::optional<meter::TickStep>(meter::TickStep::RowSearch));
    QVERIFY(r.getLabel().isEmpty() && r.sendLabel().isEmpty());
    QCOMPARE(r.prevGetBytes(), 7.0);
    QCOMPARE(r.prevSendBytes(), 9.0);
}

QTEST_GUILESS_MAIN(UnsupportedIpHelperTest)
#include "tst_unsupported_ip_helper.moc"
