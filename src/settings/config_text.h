// SPDX-License-Identifier: GPL-3.0-or-later
// The text of config.ini, apart from the file: building it and applying it.
#pragma once

#include "config_file.h"

#include <QByteArray>
#include <QByteArrayView>

namespace settings {

// Applies the file's bytes to target line by line: the bytes are text in the
// system's code page (netstat/code_page.h; a leading byte-order mark dropped,
// a byte sequence not valid there read as U+FFFD), a line ends at CR LF, at CR
// or at LF alone, is split at every "=", and its key is compared exactly.
// Empty lines at the very end of the file are no lines (a final line end, or
// an editor's extra one). Throws SettingsError, with the line number, at an
// empty line before the last non-empty one, at a known key without "=", and
// at a position that positionFromText does not read; the lines before it keep
// their effect, the lines after it are not looked at. Throws it with line 0,
// before any line, when iconv cannot convert at all (no descriptor).
void applyConfigText(QByteArrayView bytes, SettingsTarget& target);

// The four lines sendUnit, getUnit, WindowX, WindowY, CR LF between them, in
// the system's code page. Throws SettingsError when a position is not finite or
// a unit has no form in the code page: such a file could not be read back.
QByteArray configText(const SavedSettings& settings);

}  // namespace settings
