// SPDX-License-Identifier: GPL-3.0-or-later
// What main does right after the QApplication exists: the fonts that stand in
// for the Windows family names. (The display is chosen before, in wm/display.h.)
#pragma once

namespace ui {

// Maps the Windows font names the windows use to IPA fonts, then Noto CJK.
void installFontSubstitutes();

}  // namespace ui
