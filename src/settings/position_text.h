// SPDX-License-Identifier: GPL-3.0-or-later
// A window position in twips as config.ini holds it.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace settings {

// The standard number-to-text form: at most 7 significant digits, no group
// separators, "-" before a negative value, the locale's decimal separator only
// when there is a fraction (14310, -150, 0.5; 1.234568e+07 past 7 digits).
// Expects a finite value.
QString positionToText(float twips);

// Reads what positionToText writes (the locale's decimal separator, or "."),
// blanks around the number allowed. nullopt for a text that is no number, the
// empty text, infinities, NaN, or a value outside the single-precision range.
std::optional<float> positionFromText(QStringView text);

}  // namespace settings
