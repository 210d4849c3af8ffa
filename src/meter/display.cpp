// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace meter {

namespace {

// A number as decimal digits: the pictures round on these and the reading back
// produces them, so neither goes through binary fractions.
struct Decimal {
    bool negative = false;
    std::string whole = "0";  // at least one digit
    std::string fraction;
};

// The shortest decimal text that reads back as exactly this value: the digits a
// person sees, so 2.675 rounds as 2.675 and not as 2.67499999999999982236431605997495353221893310546875.
Decimal shortestDecimal(double value)
{
    char buffer[512];  // a finite double takes at most about 330 characters in fixed form
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                            std::chars_format::fixed);
    Decimal d;
    if (error != std::errc())
        return d;
    const std::string text(buffer, end);
    const std::size_t point = text.find('.');
    d.negative = std::signbit(value);
    d.whole = text.substr(0, point);
    if (point != std::string::npos)
        d.fraction = text.substr(point + 1);
    return d;
}

// Half away from zero: the digits are exact, so the first dropped digit decides.
Decimal roundedTo(Decimal d, std::size_t places)
{
    d.fraction.resize(std::max(d.fraction.size(), places + 1), '0');
    const bool up = d.fraction[places] >= '5';
    d.fraction.resize(places);
    if (!up)
        return d;
    std::string digits = d.whole + d.fraction;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    d.whole = digits.substr(0, digits.size() - places);
    d.fraction = digits.substr(digits.size() - places);
    return d;
}

bool isZero(const Decimal& d)
{
    return std::all_of(d.whole.begin(), d.whole.end(), [](char c) { return c == '0'; })
           && std::all_of(d.fraction.begin(), d.fraction.end(), [](char c) { return c == '0'; });
}

QString pictureText(const Decimal& d, const QString& decimal, const QString& minus)
{
    QString text;
    text.reserve(static_cast<qsizetype>(d.whole.size() + d.fraction.size()) + minus.size() + decimal.size());
    if (d.negative)
        text += minus;
    text += QLatin1StringView(d.whole.data(), static_cast<qsizetype>(d.whole.size()));
    if (!d.fraction.empty()) {
        text += decimal;
        text += QLatin1StringView(d.fraction.data(), static_cast<qsizetype>(d.fraction.size()));
    }
    return text;
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The whole part of a number in "#,##0" form, or without any group separator.
std::optional<std::string> wholeDigits(QStringView text, const QString& group)
{
    const QList<QStringView> groups = text.split(group);
    std::string digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView g = groups[i];
        // Groups after the first are three digits, so that in de_DE "12.5" is
        // refused instead of being read as 125.
        const bool sizeOk = groups.size() == 1 ? !g.isEmpty()
                            : i == 0          ? g.size() >= 1 && g.size() <= 3
                                              : g.size() == 3;
        if (!sizeOk || !allDigits(g))
            return std::nullopt;
        digits += g.toLatin1().toStdString();
    }
    return digits;
}

// Text in the pictures' form: an optional minus, digits grouped with the
// locale's separator or not at all, and an optional decimal part.
std::optional<Decimal> parseDecimal(const QString& text, const NumberSymbols& symbols)
{
    QStringView rest(text);
    Decimal d;
    const QString& minus = symbols.minus;
    if (rest.startsWith(minus)) {
        d.negative = true;
        rest = rest.mid(minus.size());
    } else if (rest.startsWith(u'-')) {
        d.negative = true;
        rest = rest.mid(1);
    }
    const QString& point = symbols.decimal;
    const qsizetype at = rest.indexOf(point);
    const auto whole = wholeDigits(at < 0 ? rest : rest.left(at), symbols.group);
    if (!whole)
        return std::nullopt;
    d.whole = *whole;
    if (at >= 0) {
        const QStringView fraction = rest.mid(at + point.size());
        if (fraction.isEmpty() || !allDigits(fraction))
            return std::nullopt;
        d.fraction = fraction.toLatin1().toStdString();
    }
    return d;
}

// The digits the display rule shows for a value: "999" from 999 up, Int(v)
// from 100, else rounded to one or two places. A rounded zero has no sign.
Decimal displayDecimal(double value)
{
    if (std::isnan(value))
        value = 0.0;
    if (value >= 999)
        return Decimal{false, "999", {}};
    if (value >= 100)
        return Decimal{false, std::to_string(static_cast<int>(std::floor(value))), {}};
    if (!std::isfinite(value))
        value = 0.0;
    Decimal d = roundedTo(shortestDecimal(value), value >= 10 ? 1 : 2);
    if (isZero(d))
        d.negative = false;
    return d;
}

// Number x 10 on the digits themselves: 12.4 gives exactly 124, never 123.99...
std::optional<Bar> barFromDecimal(const Decimal& d)
{
    const std::string tenths = d.whole + (d.fraction.empty() ? std::string("0") : d.fraction.substr(0, 1));
    int height = 0;
    const auto [end, error] = std::from_chars(tenths.data(), tenths.data() + tenths.size(), height);
    if (error != std::errc())
        return std::nullopt;
    // A bar has no negative height; Int of a negative number would give one.
    if (d.negative)
        height = 0;
    return Bar{10000 - height, height};
}

}  // namespace

NumberSymbols::NumberSymbols(const QLocale& locale)
    : group(locale.groupSeparator()), decimal(locale.decimalPoint()), minus(locale.negativeSign())
{
}

std::optional<double> unitDivisor(const QString& unit)
{
    for (const Unit& u : kUnits) {
        if (unit == QStringView(u.text))
            return u.divisor;
    }
    return std::nullopt;
}

QString displayText(double value, const QLocale& locale)
{
    // Only the symbols the text takes are asked for.
    const Decimal d = displayDecimal(value);
    return pictureText(d, d.fraction.empty() ? QString() : locale.decimalPoint(),
                       d.negative ? locale.negativeSign() : QString());
}

QString displayText(double value, const NumberSymbols& symbols)
{
    return pictureText(displayDecimal(value), symbols.decimal, symbols.minus);
}

ShownValue shownValue(double value, const NumberSymbols& symbols)
{
    const Decimal d = displayDecimal(value);
    // The shown digits are at most "999" and one decimal: always a height.
    return {pictureText(d, symbols.decimal, symbols.minus), barFromDecimal(d).value_or(Bar{10000, 0})};
}

QString formatCounter(std::uint32_t count, const NumberSymbols& symbols)
{
    // Built by hand: QLocale leaves the group separator out in the C locale,
    // and groups by two in some (hi_IN), where the picture groups by three.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, count);
    const auto size = static_cast<std::size_t>(end - digits);
    QString text;
    text.reserve(static_cast<qsizetype>(size + (size - 1) / 3 * static_cast<std::size_t>(symbols.group.size())));
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0 && (size - i) % 3 == 0)
            text += symbols.group;
        text += QLatin1Char(digits[i]);
    }
    return text;
}

std::optional<double> readBack(const QString& text, const NumberSymbols& symbols)
{
    const auto d = parseDecimal(text, symbols);
    if (!d)
        return std::nullopt;
    const std::string plain = (d->negative ? "-" : "") + d->whole + (d->fraction.empty() ? "" : "." + d->fraction);
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

std::optional<Bar> barFromText(const QString& displayText, const NumberSymbols& symbols)
{
    const auto d = parseDecimal(displayText, symbols);
    if (!d)
        return std::nullopt;
    return barFromDecimal(*d);
}

}  // namespace meter
