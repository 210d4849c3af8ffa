// SPDX-License-Identifier: GPL-3.0-or-later
// The display rule, the pictures and the bar geometry.
#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace meter {

// The units a list offers, in its order, with their divisors; compared exactly.
struct Unit {
    const char16_t* text;
    double divisor;
};
inline constexpr std::array<Unit, 3> kUnits{{{u"B", 1.0}, {u"KB", 1024.0}, {u"MB", 1048576.0}}};

// The locale's symbols the pictures write and read: asking QLocale for them
// builds new strings each time, so a caller that formats often keeps these.
struct NumberSymbols {
    explicit NumberSymbols(const QLocale& locale);
    NumberSymbols(QString groupSeparator, QString decimalPoint, QString negativeSign)
        : group(std::move(groupSeparator)), decimal(std::move(decimalPoint)), minus(std::move(negativeSign))
    {
    }
    QString group;
    QString decimal;
    QString minus;
};

// A bar's top and height in twips; its bottom edge stays at 10000.
struct Bar {
    int top = 0;
    int height = 0;
    bool operator==(const Bar&) const = default;
};

// The divisor of a unit text (kUnits), compared exactly; nothing for any
// other text (the value then stays 0).
std::optional<double> unitDivisor(const QString& unit);

// "999" from 999 up, Int(v) from 100, "0.0" from 10, "0.00" below, with the
// locale's decimal separator; halves round away from zero on the value's
// shortest decimal form (2.675 gives 2.68).
QString displayText(double value, const QLocale& locale);
QString displayText(double value, const NumberSymbols& symbols);

// A display text with the bar its own digits give: what barFromText reads
// back from the text wherever the text reads back as the digits it was
// written from (see Pictures).
struct ShownValue {
    QString text;
    Bar bar;
};
ShownValue shownValue(double value, const NumberSymbols& symbols);

// A counter as "#,##0": always grouped with the locale's group separator.
QString formatCounter(std::uint32_t count, const NumberSymbols& symbols);
inline QString formatCounter(std::uint32_t count, const QLocale& locale)
{
    return formatCounter(count, NumberSymbols(locale));
}

// A caption or display text read back as a number with the locale's
// conventions, group separators accepted. Nothing when it is no number. Reads
// exactly what the pictures write: an optional minus, ASCII digits either
// ungrouped or in groups of three after the first ("12.5" is no number in
// de_DE rather than 125), and an optional decimal part.
std::optional<double> readBack(const QString& text, const NumberSymbols& symbols);
inline std::optional<double> readBack(const QString& text, const QLocale& locale)
{
    return readBack(text, NumberSymbols(locale));
}

// h = Int(displayed number x 10), top = 10000 - h, taken on the decimal digits
// so that "12.4" gives exactly 124. Nothing when the text is no number (or its
// height passes int); a negative number gives height 0, as no bar has less.
std::optional<Bar> barFromText(const QString& displayText, const NumberSymbols& symbols);
inline std::optional<Bar> barFromText(const QString& displayText, const QLocale& locale)
{
    return barFromText(displayText, NumberSymbols(locale));
}

}  // namespace meter
