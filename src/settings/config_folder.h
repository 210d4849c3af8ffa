// SPDX-License-Identifier: GPL-3.0-or-later
// The folder that holds config.ini, opened once and held for the whole run.
// The file is looked up by its name in that folder at every read and save, so
// renaming or moving the folder (or any folder above it) while the program
// runs changes nothing: the process's current folder still holds the file.
#pragma once

#include "unique_fd.h"

#include <QString>

namespace settings {

class ConfigFolder {
public:
    // Opens the folder at path ("." for the current folder). Never throws: a
    // folder that cannot be opened makes every FileRead and FileSave on it fail.
    explicit ConfigFolder(const QString& path);

    // -1 when the folder could not be opened.
    int fd() const noexcept { return fd_.get(); }
    // Whether the descriptor can sync the folder (it was opened for reading,
    // not only as a path: a folder we may not list still works, unsynced).
    bool canSync() const noexcept { return canSync_; }

private:
    UniqueFd fd_;
    bool canSync_ = false;
};

// Opens a folder relative to atFd for use as a ConfigFolder's descriptor: for
// reading where allowed, else as a path (canSync false). Returns an invalid
// UniqueFd with errno set when neither works.
UniqueFd openFolderAt(int atFd, const char* path, bool& canSync);

}  // namespace settings
