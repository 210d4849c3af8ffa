// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/pictures.h"

#include <algorithm>

namespace meter {

namespace {

bool hasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The reading back finds the minus, the decimal point and the groups by
// their text: each must be there, hold no digit, and not be found inside
// another one where a text holds both. Then every text the pictures write
// reads back as its digits; the samples below, one of each form the pictures
// take, confirm it on the real functions.
bool symbolsSeparable(const NumberSymbols& s)
{
    for (const QString* symbol : {&s.group, &s.decimal, &s.minus}) {
        if (symbol->isEmpty() || hasDigit(*symbol))
            return false;
    }
    return !s.group.contains(s.decimal);
}

bool countersRoundTrip(const NumberSymbols& s)
{
    for (const std::uint32_t count : {0u, 7u, 999u, 1000u, 65536u, 1234567u, 4294967295u}) {
        if (readBack(formatCounter(count, s), s) != static_cast<double>(count))
            return false;
    }
    return true;
}

bool displayTextsRoundTrip(const NumberSymbols& s)
{
    for (const double value : {5000.0, 999.0, 998.99, 100.0, 99.96, 12.44, 10.0, 9.996, 1.0, 0.05, 0.0, -0.001,
                               -1.5, -12.34}) {
        const ShownValue shown = shownValue(value, s);
        if (barFromText(shown.text, s) != std::optional<Bar>(shown.bar))
            return false;
    }
    return true;
}

}  // namespace

Pictures::Pictures(NumberSymbols symbols)
    : symbols_(std::move(symbols)),
      countersExact_(symbolsSeparable(symbols_) && countersRoundTrip(symbols_)),
      displayExact_(symbolsSeparable(symbols_) && displayTextsRoundTrip(symbols_))
{
}

QString Pictures::counterText(std::uint32_t count) const { return formatCounter(count, symbols_); }

std::optional<double> Pictures::counterCount(std::uint32_t count, const QString& text) const
{
    if (countersExact_)
        return static_cast<double>(count);
    return readBack(text, symbols_);
}

Pictures::Shown Pictures::shown(double value) const
{
    Shown result;
    if (displayExact_) {
        const ShownValue s = shownValue(value, symbols_);
        result = {s.text, s.bar};
    } else {
        result.text = displayText(value, symbols_);
        result.bar = barFromText(result.text, symbols_);
    }
    return result;
}

}  // namespace meter
