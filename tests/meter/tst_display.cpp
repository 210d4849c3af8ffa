// SPDX-License-Identifier: GPL-3.0-or-later
// The display rule, the pictures, reading back and the bar, under several locales.
#include "meter/display.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace meter;

namespace meter {
// Checks the path from a number to its picture: a value becomes short text, and the bar is then
// built from that text, not from the value, so rounding in the text shows in the bar. Counters
// take a separate path and must read back to the same number. Most rows are written once in C form
// and repeated under three locales, with the separators swapped for German. Each test slot takes
// its rows from the slot with the same name plus _data.
char* toString(const Bar& bar)
{
    return QTest::toString(QStringLiteral("top %1 height %2").arg(bar.top).arg(bar.height));
}
}  // namespace meter

namespace {

const QLocale kC = QLocale::c();
const QLocale kJapan(QLocale::Japanese, QLocale::Japan);
const QLocale kGermany(QLocale::German, QLocale::Germany);

// The same text with de_DE's separators: "," and "." trade places.
QString inGerman(QString text)
{
    // Both swaps happen in one pass over each character. Two replacements in a row would turn
    // every separator into the same one. "1,234.5" becomes "1.234,5".
    for (QChar& c : text)
        c = c == u'.' ? u',' : c == u',' ? u'.' : c;
    return text;
}

// One row per locale, the expected text written in C form.
void addRowsPerLocale(const char* name, const std::function<void(QTestData&, const QLocale&, bool)>& fill)
{
    // The tag starts the row name, as in "de_DE: 100", so a failure shows which locale broke.
    for (const auto& [tag, locale, german] :
         {std::tuple{"C", kC, false}, std::tuple{"ja_JP", kJapan, false}, std::tuple{"de_DE", kGermany, true}}) {
        QTestData& row = QTest::addRow("%s: %s", tag, name);
        // The callback must stream its values in the order in which the test declared its columns.
        fill(row, locale, german);
    }
}

}  // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    void displayAndBar_data();
    void displayAndBar();
    void counterText_data();
    void counterText();
    void readBack_data();
    void readBack();
    void negativeTextGivesNoBar();
};

void DisplayTest::displayAndBar_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    // The number of decimals is chosen before rounding: two below 10, one below 100, none from
    // there on. So 9.996 keeps two decimals and becomes "10.00", not "10.0". From 100 up the
    // fraction is cut, and 999 is the ceiling. The height is ten times the number in the text, cut
    // to a whole: "2.68" gives 26 and "0.05" gives 0. As a double, 2.675 lies just below its
    // decimal form, so rounding the binary value would give "2.67".
    const struct {
        const char* name;
        double value;
        const char* text;
        int height;
    } rows[] = {
        {"5000 saturates", 5000, "999", 9990},
        {"999 saturates", 999, "999", 9990},
        {"998.99 is cut, not rounded", 998.99, "998", 9980},
        {"100", 100, "100", 1000},
        {"99.96 carries into 100.0", 99.96, "100.0", 1000},
        {"99.95 half up", 99.95, "100.0", 1000},
        {"10", 10, "10.0", 100},
        {"37.46", 37.46, "37.5", 375},
        {"12.45 on its decimal form", 12.45, "12.5", 125},
        {"12.4", 12.4, "12.4", 124},
        {"9.996 carries into 10.00", 9.996, "10.00", 100},
        {"2.675 on its decimal form", 2.675, "2.68", 26},
        {"1.005 on its decimal form", 1.005, "1.01", 10},
        {"0.125 half up", 0.125, "0.13", 1},
        {"1.00", 1.0, "1.00", 10},
        {"0.05 is no bar", 0.05, "0.05", 0},
        {"0.004 rounds to zero", 0.004, "0.00", 0},
        {"0", 0, "0.00", 0},
    };
    for (const auto& r : rows) {
        // Capturing r by reference is fine because the callback runs before addRowsPerLocale
        // returns.
        addRowsPerLocale(r.name, [&](QTestData& row, const QLocale& locale, bool german) {
            const QString text = QString::fromLatin1(r.text);
            row << locale << r.value << (german ? inGerman(text) : text) << r.height;
        });
    }
}

void DisplayTest::displayAndBar()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, height);
    QCOMPARE(displayText(value, locale), text);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Top and height always add up to 10000, so the bar stands on the bottom edge.
    QCOMPARE(barFromText(text, locale), (Bar{10000 - height, height}));
}

void DisplayTest::counterText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<std::uint32_t>("count");
    QTest::addColumn<QString>("text");
    // The last two counts do not fit a signed 32-bit integer, so a detour through int would show
    // here as a negative number.
    const struct {
        const char* name;
        std::uint32_t count;
        const char* text;
    } rows[] = {
        {"zero", 0, "0"},
        {"three digits", 999, "999"},
        {"four digits", 1000, "1,000"},
        {"1234567", 1234567, "1,234,567"},
        {"above 2^31", 3000000000u, "3,000,000,000"},
        {"largest", 4294967295u, "4,294,967,295"},
    };
    for (const auto& r : rows) {
        addRowsPerLocale(r.name, [&](QTestData& row, const QLocale& locale, bool german) {
            const QString text = QString::fromLatin1(r.text);
            row << locale << r.count << (german ? inGerman(text) : text);
        });
    }
    // Groups of three even where the locale groups otherwise, and read back so.
    QTest::newRow("hi_IN: groups of three") << QLocale(QLocale::Hindi, QLocale::India) << 1234567u
                                            << QStringLiteral("1,234,567");
    QTest::newRow("fr_FR: narrow no-break space")
        << QLocale(QLocale::French, QLocale::France) << 1234567u << QStringLiteral("1\u202F234\u202F567");
}

void DisplayTest::counterText()
{
    QFETCH(QLocale, locale);
    QFETCH(std::uint32_t, count);
    QFETCH(QString, text);
    QCOMPARE(formatCounter(count, locale), text);
    // The meter:: prefix is needed because the slot readBack of this class hides the free
    // function. A double holds each 32-bit count exactly, so comparing for equality is sound.
    QCOMPARE(meter::readBack(text, locale), std::optional<double>(count));
}

// For text that is no number the last column is only a filler and is not compared. A group
// separator counts only in front of three digits: under German rules "1.234.567" is a number,
// while "12.5" is refused instead of being read as 125.
void DisplayTest::readBack_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("number");
    QTest::newRow("C: 12.5") << kC << "12.5" << true << 12.5;
    QTest::newRow("C: ungrouped") << kC << "1234567" << true << 1234567.0;
    QTest::newRow("C: 12,5 is no grouping") << kC << "12,5" << false << 0.0;
    QTest::newRow("C: minus") << kC << "-12.34" << true << -12.34;
    QTest::newRow("de_DE: 12,5") << kGermany << "12,5" << true << 12.5;
    QTest::newRow("de_DE: 1.234.567") << kGermany << "1.234.567" << true << 1234567.0;
    QTest::newRow("de_DE: 1.234,5") << kGermany << "1.234,5" << true << 1234.5;
    QTest::newRow("de_DE: 12.5 is not 125") << kGermany << "12.5" << false << 0.0;
    QTest::newRow("empty") << kC << "" << false << 0.0;
    QTest::newRow("point without digits") << kC << "12." << false << 0.0;
    QTest::newRow("empty group") << kC << "1,,234" << false << 0.0;
    QTest::newRow("letters") << kC << "0x10" << false << 0.0;
    QTest::newRow("space") << kC << " 12" << false << 0.0;
}

void DisplayTest::readBack()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, number);
    const std::optional<double> got = meter::readBack(text, locale);
    // A failed comparison leaves the function, so the value below is dereferenced only when there
    // is one.
    QCOMPARE(got.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*got, number);
    // A bar exists for exactly the texts that read as numbers, and that includes "-12.34".
    QCOMPARE(barFromText(text, locale).has_value(), isNumber);
}

void DisplayTest::negativeTextGivesNoBar()
{
    // A negative value lies below 10 and so gets two decimals, whatever its size.
    QCOMPARE(displayText(-12.345, kC), QStringLiteral("-12.35"));
    // The result is a bar of height zero, not an empty optional.
    QCOMPARE(barFromText(QStringLiteral("-12.35"), kC), (Bar{10000, 0}));
}

QTEST_GUILESS_MAIN(DisplayTest)
#include "tst_display.moc"
