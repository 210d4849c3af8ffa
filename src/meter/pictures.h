// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's texts and their reading back, for one locale, without the work a
// second repeats for nothing.
//
// The tick writes a counter as "#,##0" and reads that text back as the count;
// it writes the display text and reads it back for the bar. Where the
// locale's symbols make both round trips exact, the number the text was
// written from is the number it reads back as, so it is used as it is. That is
// checked once, when the locale is given; otherwise every text is read back.
#pragma once

#include "meter/display.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace meter {

class Pictures {
public:
    explicit Pictures(const QLocale& locale) : Pictures(NumberSymbols(locale)) {}
    explicit Pictures(NumberSymbols symbols);

    // formatCounter with the symbols asked once.
    QString counterText(std::uint32_t count) const;
    // text (counterText(count)) read back as a number; nothing when it is none.
    std::optional<double> counterCount(std::uint32_t count, const QString& text) const;
    // The display text of a value, and its bar as barFromText gives it from
    // that text; no bar when the text does not read back.
    struct Shown {
        QString text;
        std::optional<Bar> bar;
    };
    Shown shown(double value) const;

    bool countersReadBackExactly() const { return countersExact_; }
    bool displayTextsReadBackExactly() const { return displayExact_; }

private:
    NumberSymbols symbols_;
    bool countersExact_;
    bool displayExact_;
};

}  // namespace meter
