// SPDX-License-Identifier: GPL-3.0-or-later
// The interface table load and ByteToStr, against the scripted queries.
#include "netstat/byte_to_str.h"
#include "netstat/failure.h"
#include "netstat/if_table.h"
#include "scripted_ip_helper.h"

#include <QTest>

using namespace netstat;
using testsupport::ScriptedIpHelper;
using testsupport::makeRow;

// Runs GetIfTableInfo and ByteToStr on scripted data. The load asks for the size first and fetches
// the table second, and on success it replaces the caller's rows as a whole. A refused second call
// or a count below one returns quietly with the old rows kept; a missing size or a count too large
// for the buffer throws Failure, again with the old rows kept. ByteToStr decodes a field up to its
// first NUL or, without one, to its end.
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

class IfTableTest : public QObject {
    Q_OBJECT

private slots:
    void loadsRowsInOrder();
    void refusalsKeepRows_data();
    void refusalsKeepRows();
    void reloadReplacesWholeTable();
    void firstCallWithoutSizeFails();
    void countLargerThanBufferFails();
    void byteToStr_data();
    void byteToStr();
};

// Reduces rows to their dwIndex values, so that one comparison checks number, order and identity.
static std::vector<std::uint32_t> indices(const std::vector<MIB_IFROW>& rows)
{
    std::vector<std::uint32_t> out;
    for (const auto& r : rows)
        out.push_back(r.dwIndex);
    return out;
}

void IfTableTest::loadsRowsInOrder()
{
    ScriptedIpHelper ip;
    ip.scriptIfTable({makeRow(1, "lo"), makeRow(2, "eth0"), makeRow(65539, "veth-a")});
    std::vector<MIB_IFROW> rows;
    GetIfTableInfo(ip, rows);
    QCOMPARE(indices(rows), (std::vector<std::uint32_t>{1, 2, 65539}));
    QCOMPARE(ByteToStr(rows[2].bDescr), QStringLiteral("veth-a"));
    // The first call offers a 1-byte buffer of size 0; the second the size reported.
    QCOMPARE(ip.ifTableSizesIn, (std::vector<std::uint32_t>{0, 4 + 3 * 860}));
    QCOMPARE(ip.unscriptedCalls, 0);
}

void IfTableTest::refusalsKeepRows_data()
{
    QTest::addColumn<std::uint32_t>("firstAnswer");
    QTest::addColumn<std::uint32_t>("secondAnswer");
    QTest::addColumn<int>("count");
    // Success on the size request also leaves the rows alone, even though a size comes with it.
    QTest::newRow("first call answers 0") << NO_ERROR << NO_ERROR << 1;
    QTest::newRow("second call refused") << ERROR_INSUFFICIENT_BUFFER << ERROR_INSUFFICIENT_BUFFER << 1;
    QTest::newRow("zero rows") << ERROR_INSUFFICIENT_BUFFER << NO_ERROR << 0;
    // Read as unsigned, -1 would mean 4294967295 rows; the load treats it like zero.
    QTest::newRow("negative count") << ERROR_INSUFFICIENT_BUFFER << NO_ERROR << -1;
}

void IfTableTest::refusalsKeepRows()
{
    QFETCH(std::uint32_t, firstAnswer);
    QFETCH(std::uint32_t, secondAnswer);
    QFETCH(int, count);
    ScriptedIpHelper ip;
    std::vector<std::uint8_t> bytes = testsupport::ifTableBytes({makeRow(9, "new")});
    // The table begins with its 4-byte row count, so this changes the count and leaves row 9
    // behind it intact.
    std::memcpy(bytes.data(), &count, sizeof count);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    ip.ifTableAnswers = {{firstAnswer, size, {}}, {secondAnswer, size, bytes}};

    std::vector<MIB_IFROW> rows{makeRow(4, "old")};
    GetIfTableInfo(ip, rows);
    QCOMPARE(indices(rows), std::vector<std::uint32_t>{4});

    // With nothing loaded before, the same answers must not leave a blank or partly read row.
    std::vector<MIB_IFROW> never;
    // Assigning the answers anew also drops any that the first load did not use.
    ip.ifTableAnswers = {{firstAnswer, size, {}}, {secondAnswer, size, bytes}};
    GetIfTableInfo(ip, never);
    QVERIFY(never.empty());
}

// The second table is shorter, so copying its rows over the old ones in place would leave index 3
// behind.
void IfTableTest::reloadReplacesWholeTable()
{
    ScriptedIpHelper ip;
    ip.scriptIfTable({makeRow(1, "a"), makeRow(2, "b"), makeRow(3, "c")});
    ip.scriptIfTable({makeRow(7, "x"), makeRow(8, "y")});
    std::vector<MIB_IFROW> rows;
    GetIfTableInfo(ip, rows);
    GetIfTableInfo(ip, rows);
    QCOMPARE(indices(rows), (std::vector<std::uint32_t>{7, 8}));
}

void IfTableTest::firstCallWithoutSizeFails()
{
    ScriptedIpHelper ip;
    // No size comes with this refusal, which makes it a Failure rather than a quiet return.
    ip.ifTableAnswers = {{ERROR_NOT_SUPPORTED, 0, {}}};
    std::vector<MIB_IFROW> rows{makeRow(4, "old")};
    QVERIFY_THROWS_EXCEPTION(Failure, GetIfTableInfo(ip, rows));
    QCOMPARE(indices(rows), std::vector<std::uint32_t>{4});
}

void IfTableTest::countLargerThanBufferFails()
{
    ScriptedIpHelper ip;
    std::vector<std::uint8_t> bytes = testsupport::ifTableBytes({makeRow(9, "one")});
    // A million rows of 860 bytes plus the count would need 860000004 bytes, but the buffer has
    // 864. The load has to notice this before it changes the rows, as the last comparison shows.
    const std::int32_t count = 1000000;
    std::memcpy(bytes.data(), &count, sizeof count);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    ip.ifTableAnswers = {{ERROR_INSUFFICIENT_BUFFER, size, {}}, {NO_ERROR, size, bytes}};
    std::vector<MIB_IFROW> rows{makeRow(4, "old")};
    QVERIFY_THROWS_EXCEPTION(Failure, GetIfTableInfo(ip, rows));
    QCOMPARE(indices(rows), std::vector<std::uint32_t>{4});
}

void IfTableTest::byteToStr_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("expected");
    QByteArray ip16("192.168.0.1");
    ip16.resize(16, '\0');
    QTest::newRow("address then NULs") << ip16 << "UTF-8" << "192.168.0.1";
    QTest::newRow("starts with NUL") << QByteArray(16, '\0') << "UTF-8" << "";
    QByteArray cut("ab\0cd", 5);
    QTest::newRow("cut at first NUL") << cut << "UTF-8" << "ab";
    // Without a NUL, the given length is the only bound on the read.
    QTest::newRow("no NUL: whole field") << QByteArray("abcd") << "UTF-8" << "abcd";
    // 日本 in Shift-JIS is 93 FA 96 7B.
    QByteArray sjis("\x93\xfa\x96\x7b\x00\x41", 6);
    // The 0x41 after the NUL must not show up as an A.
    QTest::newRow("Shift-JIS") << sjis << "SHIFT_JIS" << QString::fromUtf8("日本");
    QTest::newRow("Shift-JIS, no NUL") << QByteArray("\x93\xfa\x96\x7b", 4) << "SHIFT_JIS"
                                       << QString::fromUtf8("日本");
    QTest::newRow("UTF-8 Japanese") << QByteArray("有線\0", 7) << "UTF-8" << QString::fromUtf8("有線");
}

void IfTableTest::byteToStr()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, codePage);
    QFETCH(QString, expected);
    QCOMPARE(ByteToStr(field.constData(), static_cast<std::size_t>(field.size()), codePage.toStdString()),
             expected);
}

QTEST_GUILESS_MAIN(IfTableTest)
#include "tst_if_table.moc"
