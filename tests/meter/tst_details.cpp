// SPDX-License-Identifier: GPL-3.0-or-later
// PhysAddrToStr, the lease rule and the nine detail texts.
#include "meter/details.h"
#include "scripted_ip_helper.h"

#include <QTest>

#include <climits>
#include <cstdlib>
#include <ctime>

using namespace meter;
using testsupport::makeAdapter;
using testsupport::setField;


// Checks the texts shown for one adapter, from the single formatters up to the full set of nine
// boxes. Most tests are table-driven: a _data slot fills rows, and the slot of the same name runs
// once for each. initTestCase runs before them all and moves the process to another time zone,
// which gives the UTC expectations their force. The box tests build records with makeAdapter,
// change single fields and then call adapterDetails.
class DetailsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void physAddrToStr_data();
    void physAddrToStr();
    void leaseText_data();
    void leaseText();
    void leaseRule_data();
    void leaseRule();
    void leaseWithoutEnd();
    void allNineBoxes();
    void noSelectionWritesNothing_data();
    void noSelectionWritesNothing();
};

void DetailsTest::initTestCase()
{
    // Far from UTC, so that a time-zone shift in the lease texts would show.
    qputenv("TZ", "Asia/Tokyo");
    // Makes the C library take up the new TZ. Tokyo is nine hours ahead, so 22:13:20 would turn
    // into 07:13:20 on the next day.
    tzset();
}

void DetailsTest::physAddrToStr_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::uint32_t>("count");
    QTest::addColumn<QString>("text");
    // Eight bytes, because the test copies the whole address field whatever count says; shorter
    // data would be read past its end.
    const QByteArray eight = QByteArray::fromHex("000C29ABCDEF0102");
    QTest::newRow("six bytes") << eight << 6u << "00-0C-29-AB-CD-EF";
    QTest::newRow("no bytes") << eight << 0u << "";
    QTest::newRow("one byte below 16") << QByteArray::fromHex("0F00000000000000") << 1u << "0F";
    QTest::newRow("whole field") << eight << 8u << "00-0C-29-AB-CD-EF-01-02";
    // A count beyond the field is cut to its eight bytes. The row after this takes the same rule
    // to the 32-bit limit.
    QTest::newRow("count above the field") << eight << 9u << "00-0C-29-AB-CD-EF-01-02";
    QTest::newRow("largest count") << eight << 0xFFFFFFFFu << "00-0C-29-AB-CD-EF-01-02";
}

void DetailsTest::physAddrToStr()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::uint32_t, count);
    QFETCH(QString, text);
    std::uint8_t field[netstat::MAX_ADAPTER_ADDRESS_LENGTH];
    std::memcpy(field, bytes.constData(), sizeof field);
    const std::uint32_t countBefore = count;
    QCOMPARE(PhysAddrToStr(field, count), text);
    // Cutting a large count must not show in the caller's variable.
    QCOMPARE(count, countBefore);
}

void DetailsTest::leaseText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // One instant serves all the locale rows, so only the separators differ; the order of year,
    // month and day and the two-digit padding stay the same.
    const int nov2023 = 1700000000;
    QTest::newRow("C: zero is the epoch") << QLocale::c() << 0 << "1970/01/01 00:00:00";
    QTest::newRow("ja_JP: UTC, not Tokyo time") << QLocale(QLocale::Japanese, QLocale::Japan) << nov2023
                                                 << "2023/11/14 22:13:20";
    QTest::newRow("de_DE: date dots") << QLocale(QLocale::German, QLocale::Germany) << nov2023
                                      << "2023.11.14 22:13:20";
    QTest::newRow("fi_FI: time dots") << QLocale(QLocale::Finnish, QLocale::Finland) << nov2023
                                      << "2023.11.14 22.13.20";
    QTest::newRow("ko_KR: spaces dropped") << QLocale(QLocale::Korean, QLocale::SouthKorea) << nov2023
                                           << "2023.11.14 22:13:20";
    // The digits stay ASCII here too.
    QTest::newRow("ar_EG: direction marks dropped") << QLocale(QLocale::Arabic, QLocale::Egypt) << nov2023
                                                    << "2023/11/14 22:13:20";
    // Seconds are signed: -1 is the last second of 1969, not an error or a missing time.
    QTest::newRow("C: before 1970") << QLocale::c() << -1 << "1969/12/31 23:59:59";
    QTest::newRow("C: largest") << QLocale::c() << INT_MAX << "2038/01/19 03:14:07";
    QTest::newRow("C: smallest") << QLocale::c() << INT_MIN << "1901/12/13 20:45:52";
}

void DetailsTest::leaseText()
{
    QFETCH(QLocale, locale);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    // The qualifier is needed because this slot has the same name and would hide the function.
    QCOMPARE(meter::leaseText(seconds, locale), text);
}

void DetailsTest::leaseRule_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<std::uint32_t>("dhcpEnabled");
    QTest::addColumn<int>("obtained");
    QTest::addColumn<QString>("obtainedText");
    QTest::addColumn<QString>("expiresText");
    QTest::newRow("DHCP with an address") << "192.0.2.10" << 1u << 1700000000 << "2023/11/14 22:13:20"
                                          << "2023/11/15 22:13:20";
    QTest::newRow("DHCP without an address") << "0.0.0.0" << 1u << 1700000000 << "" << "";
    QTest::newRow("fixed address") << "192.0.2.10" << 0u << 1700000000 << "" << "";
    // Zero counts as a real time and shows as the epoch, not as an empty box.
    QTest::newRow("lease of 0") << "192.0.2.10" << 1u << 0 << "1970/01/01 00:00:00" << "1970/01/02 00:00:00";
}

void DetailsTest::leaseRule()
{
    QFETCH(QString, ip);
    QFETCH(std::uint32_t, dhcpEnabled);
    QFETCH(int, obtained);
    QFETCH(QString, obtainedText);
    QFETCH(QString, expiresText);
    netstat::IP_ADAPTER_INFO a = makeAdapter("veth-a", ip.toStdString(), "255.255.255.0");
    a.DhcpEnabled = dhcpEnabled;
    a.LeaseObtained = obtained;
    // 86400 seconds is one day, so the expected end has the same clock time on the next date.
    a.LeaseExpires = obtained + 86400;
    const auto boxes = adapterDetails({a}, 0, QLocale::c());
    // QVERIFY leaves the test on failure, so an empty result is not dereferenced below.
    QVERIFY(boxes);
    // The address shows in every row, even where both lease boxes are blank.
    QCOMPARE((*boxes)[1], ip);
    QCOMPARE((*boxes)[7], obtainedText);
    QCOMPARE((*boxes)[8], expiresText);
}

void DetailsTest::leaseWithoutEnd()
{
    // An infinite lease: when it was obtained, and no 2038 date for its end.
    netstat::IP_ADAPTER_INFO a = makeAdapter("veth-a", "192.0.2.10", "255.255.255.0");
    a.DhcpEnabled = 1;
    a.LeaseObtained = 1700000000;
    a.LeaseExpires = netstat::kLeaseNeverExpires;
    const auto boxes = adapterDetails({a}, 0, QLocale::c());
    QVERIFY(boxes);
    QCOMPARE((*boxes)[7], QStringLiteral("2023/11/14 22:13:20"));
    QCOMPARE((*boxes)[8], QString());
    // One second short of it is a real end.
    a.LeaseExpires = netstat::kLeaseNeverExpires - 1;
    // The marker less one is 2147483646, a second before the INT_MAX row of leaseText_data. Only
    // the exact marker may blank the box.
    QCOMPARE((*adapterDetails({a}, 0, QLocale::c()))[8], QStringLiteral("2038/01/19 03:14:06"));
}

void DetailsTest::allNineBoxes()
{
    // Sits at index 0 with its own address and mask, so using the wrong record would show in the
    // result.
    netstat::IP_ADAPTER_INFO other = makeAdapter("lo-other", "198.51.100.7", "255.255.255.255");
    netstat::IP_ADAPTER_INFO a = makeAdapter("veth-a", "192.0.2.10", "255.255.255.0");
    a.AddressLength = 6;
    // The address starts with a zero byte, so it is copied by length; a string copy would stop
    // there.
    std::memcpy(a.Address, "\x00\x0C\x29\xAB\xCD\xEF", 6);
    setField(a.GatewayList.IpAddress.String, "192.0.2.1");
    setField(a.DhcpServer.IpAddress.String, "192.0.2.2");
    // Whatever the platform put there shows unchanged, not only addresses.
    setField(a.PrimaryWinsServer.IpAddress.String, "");
    setField(a.SecondaryWinsServer.IpAddress.String, "-");
    a.DhcpEnabled = 1;
    a.LeaseObtained = 0;
    a.LeaseExpires = 86400;
    // The German locale proves that the argument reaches the lease boxes: their dates come out
    // with dots.
    const auto boxes = adapterDetails({other, a}, 1, QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(boxes);
    const QStringList expected{"00-0C-29-AB-CD-EF", "192.0.2.10", "255.255.255.0", "192.0.2.1", "192.0.2.2",
                               "", "-", "1970.01.01 00:00:00", "1970.01.02 00:00:00"};
    // Comparing whole lists checks the number and order of the boxes as well as their texts.
    QCOMPARE(QStringList(boxes->begin(), boxes->end()), expected);
    // AddressLength 0 leaves the first box empty.
    a.AddressLength = 0;
    // The six address bytes are still in the record; the length alone decides what shows.
    QCOMPARE((*adapterDetails({a}, 0, QLocale::c()))[0], QString());
}

void DetailsTest::noSelectionWritesNothing_data()
{
    QTest::addColumn<int>("adapters");
    QTest::addColumn<int>("index");
    // Valid indexes run from 0 to the count less one. With two adapters, -1 is just below and 2
    // just above, while an empty list has no valid index, not even 0.
    QTest::newRow("nothing selected") << 2 << -1;
    QTest::newRow("past the end") << 2 << 2;
    QTest::newRow("empty list") << 0 << 0;
    QTest::newRow("far below") << 2 << INT_MIN;
}

void DetailsTest::noSelectionWritesNothing()
{
    QFETCH(int, adapters);
    QFETCH(int, index);
    // Makes equal copies of one adapter; a count of 0 gives an empty vector.
    const std::vector<netstat::IP_ADAPTER_INFO> adaptInfo(static_cast<std::size_t>(adapters),
                                                          makeAdapter("veth-a", "192.0.2.10"));
    // The result must be empty altogether, not nine blank texts.
    QVERIFY(!adapterDetails(adaptInfo, index, QLocale::c()));
}

// Runs under QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(DetailsTest)
#include "tst_details.moc"
