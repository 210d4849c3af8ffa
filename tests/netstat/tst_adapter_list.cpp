// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter list load, against the scripted queries.
#include "adapter_list_model.h"
#include "netstat/adapter_list.h"
#include "netstat/byte_to_str.h"
#include "netstat/failure.h"
#include "scripted_ip_helper.h"

#include <QTest>

#include <cstring>

using namespace netstat;
using testsupport::AdapterListModel;
using testsupport::ScriptedIpHelper;
using testsupport::makeAdapter;

// Runs GetAdaptInfo on queued answers and checks what it leaves in the record vector, the list
// model and the interface name. A good load calls twice, with size 0 to learn the size and then
// with that size, and selects the first entry. A refused load empties the model, leaves one zeroed
// record and keeps the name. A broken chain throws Failure and keeps the name too.
class AdapterListTest : public QObject {
    Q_OBJECT

private slots:
    void chainOfThree();
    void sameDescriptionTwice();
    void firstAnswer_data();
    void firstAnswer();
    void secondCallRefused_data();
    void secondCallRefused();
    void refreshSelectsFirstAgain();
    void badChain_data();
    void badChain();
};

// A model that starts with an earlier load's state, so a test sees what is reset.
static AdapterListModel staleModel()
{
    AdapterListModel model;
    model.entries = {"old0", "old1"};
    // Differs from both results checked later, 0 after a good load and -1 after a refused one, so
    // either value proves that the load wrote it.
    model.selected = 1;
    model.details.fill("stale");
    return model;
}

// Expects the state of a load that ended early. A failed check returns from this helper only, so
// the calling test still runs its remaining lines.
static void verifyEmptied(const AdapterListModel& model, const std::vector<IP_ADAPTER_INFO>& adaptInfo)
{
    QVERIFY(model.entries.isEmpty());
    QCOMPARE(model.selected, -1);
    for (const QString& d : model.details)
        QVERIFY(d.isEmpty());
    QCOMPARE(adaptInfo.size(), std::size_t{1});
    const IP_ADAPTER_INFO zero{};
    QVERIFY(std::memcmp(&adaptInfo[0], &zero, sizeof zero) == 0);
}

void AdapterListTest::chainOfThree()
{
    ScriptedIpHelper ip;
    ip.scriptAdapters({makeAdapter("A", "192.0.2.10"), makeAdapter("B"), makeAdapter("C")});
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel model = staleModel();
    QString ifName = "before";
    GetAdaptInfo(ip, adaptInfo, model, ifName);

    QCOMPARE(adaptInfo.size(), std::size_t{3});
    QCOMPARE(ByteToStr(adaptInfo[0].IpAddressList.IpAddress.String), QStringLiteral("192.0.2.10"));
    QCOMPARE(model.entries, (QStringList{"A", "B", "C"}));
    QCOMPARE(model.selected, 0);
    QCOMPARE(ifName, QStringLiteral("A"));
    for (const QString& d : model.details)
        QVERIFY(d.isEmpty());
    QVERIFY(model.refusals.empty());
    QCOMPARE(ip.adaptersSizesIn, (std::vector<std::uint32_t>{0, 3 * 640}));
}

// Equal descriptions are neither merged nor renamed. Entry 1 and record 1 both belong to the
// second adapter, so the position, not the text, tells the two apart.
void AdapterListTest::sameDescriptionTwice()
{
    ScriptedIpHelper ip;
    ip.scriptAdapters({makeAdapter("eth0", "192.0.2.1"), makeAdapter("eth0", "192.0.2.2")});
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel model;
    QString ifName;
    GetAdaptInfo(ip, adaptInfo, model, ifName);
    QCOMPARE(model.entries, (QStringList{"eth0", "eth0"}));
    QCOMPARE(ByteToStr(adaptInfo[1].IpAddressList.IpAddress.String), QStringLiteral("192.0.2.2"));
}

// The three refusals are reported once each (the dialog shows their message,
// tests/ui/tst_dialog); every other answer ends the load without a word.
void AdapterListTest::firstAnswer_data()
{
    QTest::addColumn<std::uint32_t>("answer");
    QTest::addColumn<bool>("reported");
    QTest::newRow("50") << ERROR_NOT_SUPPORTED << true;
    QTest::newRow("87") << ERROR_INVALID_PARAMETER << true;
    QTest::newRow("232") << ERROR_NO_DATA << true;
    QTest::newRow("0") << NO_ERROR << false;
    QTest::newRow("unknown 31") << ERROR_GEN_FAILURE << false;
}

void AdapterListTest::firstAnswer()
{
    QFETCH(std::uint32_t, answer);
    QFETCH(bool, reported);
    ScriptedIpHelper ip;
    // The script pairs the status with size 640 and a valid record, so an emptied result shows
    // that the status alone ended the load.
    ip.adaptersAnswers = {{answer, 640, testsupport::adapterChainBytes({makeAdapter("A")})}};
    // Two records to begin with, so the size of 1 checked later must come from the load.
    std::vector<IP_ADAPTER_INFO> adaptInfo(2);
    AdapterListModel model = staleModel();
    QString ifName = "before";
    GetAdaptInfo(ip, adaptInfo, model, ifName);
    verifyEmptied(model, adaptInfo);
    QCOMPARE(model.refusals, reported ? std::vector<std::uint32_t>{answer} : std::vector<std::uint32_t>{});
    QCOMPARE(ifName, QStringLiteral("before"));
    QCOMPARE(ip.adaptersSizesIn.size(), std::size_t{1});
}

void AdapterListTest::secondCallRefused_data()
{
    QTest::addColumn<std::uint32_t>("answer");
    QTest::newRow("renewed 111") << ERROR_BUFFER_OVERFLOW;
    QTest::newRow("232") << ERROR_NO_DATA;
    QTest::newRow("87") << ERROR_INVALID_PARAMETER;
}

// After a first answer of 111 the load has one more call. 232 and 87, which are reported when they
// come first, are not reported here, though the model is emptied just the same.
void AdapterListTest::secondCallRefused()
{
    QFETCH(std::uint32_t, answer);
    ScriptedIpHelper ip;
    // The second answer raises the size from 640 to 1280. On the 111 row that could prompt a
    // retry, which the load must not make.
    ip.adaptersAnswers = {{ERROR_BUFFER_OVERFLOW, 640, {}}, {answer, 1280, {}}};
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel model = staleModel();
    QString ifName = "before";
    GetAdaptInfo(ip, adaptInfo, model, ifName);
    verifyEmptied(model, adaptInfo);
    QVERIFY(model.refusals.empty());
    QCOMPARE(ifName, QStringLiteral("before"));
    QCOMPARE(ip.unscriptedCalls, 0);  // no third call
}

void AdapterListTest::refreshSelectsFirstAgain()
{
    ScriptedIpHelper ip;
    ip.scriptAdapters({makeAdapter("A"), makeAdapter("B")});
    ip.scriptAdapters({makeAdapter("A"), makeAdapter("B")});
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel model;
    QString ifName;
    GetAdaptInfo(ip, adaptInfo, model, ifName);
    model.selectEntry(1);
    ifName = model.currentText();  // the user applied B
    // The applied B does not outlive a reload: selection and name both go back to the first entry,
    // and the list is replaced, not extended.
    GetAdaptInfo(ip, adaptInfo, model, ifName);
    QCOMPARE(model.selected, 0);
    QCOMPARE(ifName, QStringLiteral("A"));
    QCOMPARE(model.entries.size(), 2);
}

void AdapterListTest::badChain_data()
{
    QTest::addColumn<std::uint32_t>("secondNext");
    QTest::addColumn<int>("recordsKept");
    // Two records back to back; the second record's Next is broken.
    QTest::newRow("link past the end") << std::uint32_t{100000} << 2;
    // Offset 1000 lies inside the 1280-byte buffer, but a record there would end at 1640.
    QTest::newRow("no room for a record") << std::uint32_t{1000} << 2;
    // Added to 640 in 32 bits, this offset wraps round to 624, which would pass a plain comparison
    // with 1280.
    QTest::newRow("huge offset") << std::uint32_t{0xfffffff0} << 2;
    // Offsets count from the start of the buffer, so 640 is the second record itself, and
    // following it would never end.
    QTest::newRow("points at itself") << std::uint32_t{640} << 2;
}

void AdapterListTest::badChain()
{
    QFETCH(std::uint32_t, secondNext);
    QFETCH(int, recordsKept);
    std::vector<std::uint8_t> bytes = testsupport::adapterChainBytes({makeAdapter("A"), makeAdapter("B")});
    // Next is the first member of a record, so the second record's link sits at byte 640.
    std::memcpy(bytes.data() + 640, &secondNext, sizeof secondNext);
    ScriptedIpHelper ip;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    ip.adaptersAnswers = {{ERROR_BUFFER_OVERFLOW, size, {}}, {NO_ERROR, size, bytes}};
    std::vector<IP_ADAPTER_INFO> adaptInfo;
    AdapterListModel model;
    QString ifName = "before";
    QVERIFY_THROWS_EXCEPTION(Failure, GetAdaptInfo(ip, adaptInfo, model, ifName));
    // The records read before the bad link stay in the vector while the model has no entries, so
    // after a Failure the two do not match.
    QCOMPARE(adaptInfo.size(), std::size_t(recordsKept));
    QVERIFY(model.entries.isEmpty());
    QCOMPARE(model.selected, -1);
    QCOMPARE(ifName, QStringLiteral("before"));
}

QTEST_GUILESS_MAIN(AdapterListTest)
#include "tst_adapter_list.moc"
