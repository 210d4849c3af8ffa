// SPDX-License-Identifier: GPL-3.0-or-later
// "config.ini": the two units and the meter window's position.
//
// Failure style: both operations throw SettingsError, which the caller's guard
// catches; nothing is shown here.
#pragma once

#include "config_folder.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace settings {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // what is a Japanese text the window layer may show as it is; line is the
    // 1-based line of the file where reading stopped, 0 when no line is at fault.
    SettingsError(const std::string& what, int line) : std::runtime_error(what), line_(line) {}
    int line() const noexcept { return line_; }

private:
    int line_ = 0;
};

// Where FileRead puts what it reads. The window layer implements it: the first
// position line creates the meter window and moves it at once.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;
    virtual void setSendUnit(const QString& unit) = 0;
    virtual void setGetUnit(const QString& unit) = 0;
    virtual void setWindowX(float twips) = 0;
    virtual void setWindowY(float twips) = 0;
};

// What FileSave writes.
struct SavedSettings {
    QString sendUnit;
    QString getUnit;
    float windowX = 0;  // left edge, twips
    float windowY = 0;  // top edge, twips
};

inline const QString kConfigFileName = QStringLiteral("config.ini");

// Four short lines need a few dozen bytes; anything past this is not ours.
inline constexpr qint64 kMaxConfigBytes = 1024 * 1024;

// Both operations address the file as name (normally kConfigFileName; one
// path component) in folder, which was opened at start-up, so they keep
// working when the folder is renamed or moved meanwhile. Both follow the rules
// of owned_file.h: only a regular file of the effective user is read or
// written; a symbolic link is followed only when it, the folder that holds it
// and its target belong to that user; directories, devices, FIFOs, sockets,
// other users' files and dangling links are refused, and a swap of the name
// between the check and the open is caught.

// Reads the file line by line and applies each known key to target. Throws
// SettingsError when the file is missing, refused by the rules above, or cannot
// be opened or read, when it is larger than kMaxConfigBytes (nothing applied
// then), at an empty line, at a known key without "=", and at a position that
// is no single-precision number; lines before that keep their effect. The file
// is closed before the first line is applied, so it is released on every path.
void FileRead(const ConfigFolder& folder, const QString& name, SettingsTarget& target);

// Writes the four lines, CR LF between them, through a temporary file that
// replaces the old one in one step (atomic_replace.h); a new file is made when
// there is none. Where the folder takes no new file (or the old file's group
// cannot be kept), an existing file we may read and write is rewritten in
// place instead (in_place_rewrite.h). Throws SettingsError when the file is
// refused by the rules above, when it cannot be written (an existing file we
// may not write, a missing file in a folder we may not create in, a file with
// a second name that only an in-place rewrite could reach, a full disk or an
// I/O error), when a position is not finite, or when a unit has no form in the
// system's code page. The old file then keeps its content, owner and mode, and
// nothing is left beside it.
void FileSave(const ConfigFolder& folder, const QString& name, const SavedSettings& settings);

}  // namespace settings
