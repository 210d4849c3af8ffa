// "config.ini": the two units and the meter window's position.
//
// Failure style: both operations throw SettingsError, which the caller's guard
// catches; nothing is shown here.
#pragma once

#include <QString>

#include <stdexcept>

namespace settings {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

// Reads the file line by line and applies each known key to target. Throws
// SettingsError when the file cannot be opened, at an empty line, at a known
// key without "=", and at a position that is no single-precision number; lines
// before that keep their effect. The file is closed on every path.
void FileRead(const QString& path, SettingsTarget& target);

// Writes the four lines, CR LF between them, through a temporary file that
// replaces the old one in one step. Throws SettingsError when the file cannot be
// written; the old file then keeps its content.
void FileSave(const QString& path, const SavedSettings& settings);

}  // namespace settings
