// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's texts without their reading back: wherever the locale lets it
// skip the round trip, it must give what the round trip gives, and elsewhere
// it must take the round trip.
#include "meter/pictures.h"

#include <QTest>

using namespace meter;

namespace meter {
char* toString(const Bar& bar)
{
    return QTest::toString(QStringLiteral("top %1 height %2").arg(bar.top).arg(bar.height));
}
}  // namespace meter

Q_DECLARE_METATYPE(meter::NumberSymbols)

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsRoundTrip_data();
    void sameAsRoundTrip();
};

void PicturesTest::sameAsRoundTrip_data()
{
    QTest::addColumn<NumberSymbols>("symbols");
    QTest::addColumn<bool>("exact");
    const auto locale = [](QLocale::Language language, QLocale::Country country) {
        return NumberSymbols(QLocale(language, country));
    };
    QTest::newRow("C") << NumberSymbols(QLocale::c()) << true;
    QTest::newRow("ja_JP") << locale(QLocale::Japanese, QLocale::Japan) << true;
    QTest::newRow("de_DE") << locale(QLocale::German, QLocale::Germany) << true;
    QTest::newRow("de_CH: apostrophe groups") << locale(QLocale::German, QLocale::Switzerland) << true;
    QTest::newRow("fr_FR: narrow no-break space") << locale(QLocale::French, QLocale::France) << true;
    QTest::newRow("hi_IN") << locale(QLocale::Hindi, QLocale::India) << true;
    QTest::newRow("ar_EG: Arabic separators") << locale(QLocale::Arabic, QLocale::Egypt) << true;
    QTest::newRow("fa_IR: marked minus") << locale(QLocale::Persian, QLocale::Iran) << true;
    // Symbols no locale has, where the texts do not read back as written.
    QTest::newRow("point equal to the group") << NumberSymbols(",", ",", "-") << false;
    QTest::newRow("group holding the point") << NumberSymbols(" .", ".", "-") << false;
    QTest::newRow("no group separator") << NumberSymbols("", ".", "-") << false;
    QTest::newRow("a digit as the point") << NumberSymbols(",", "1", "-") << false;
    QTest::newRow("no minus") << NumberSymbols(",", ".", "") << false;
}

void PicturesTest::sameAsRoundTrip()
{
    QFETCH(NumberSymbols, symbols);
    QFETCH(bool, exact);
    const Pictures pictures(symbols);
    QCOMPARE(pictures.countersReadBackExactly() && pictures.displayTextsReadBackExactly(), exact);

    for (double value = -3.0; value < 1100.0; value += 0.0137) {
        const Pictures::Shown shown = pictures.shown(value);
        QCOMPARE(shown.text, displayText(value, symbols));
        QCOMPARE(shown.bar, barFromText(shown.text, symbols));
    }
    for (std::uint64_t count = 0; count <= 4294967295u; count = count * 3 + 1) {
        const auto n = static_cast<std::uint32_t>(count);
        const QString text = pictures.counterText(n);
        QCOMPARE(text, formatCounter(n, symbols));
        QCOMPARE(pictures.counterCount(n, text), readBack(text, symbols));
    }
}

QTEST_GUILESS_MAIN(PicturesTest)
#include "tst_pictures.moc"
