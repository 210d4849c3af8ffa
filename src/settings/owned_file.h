// SPDX-License-Identifier: GPL-3.0-or-later
// Which file "config.ini" names, under the rules that keep the program safe in
// a folder other users may write in (a group-shared folder, /tmp, or root's
// current folder anywhere):
//  - only a regular file is read or written, never a directory, device, FIFO
//    or socket;
//  - a symbolic link is followed only when the link and the folder that holds
//    it belong to the effective user, and its target is an existing regular
//    file of that user (a dotfile manager's link into the user's own
//    repository); up to 8 such links in a row;
//  - a file of another user is never touched, even where the permission bits
//    (or root's privilege) would allow it.
#pragma once

#include "unique_fd.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

namespace settings {

struct OwnedFile {
    UniqueFd folder;       // the folder that holds name (the link's target's folder after a link)
    bool canSyncFolder = false;
    QByteArray name;       // one path component in folder
    // What name is as looked at (lstat): a regular file of the user. nullopt
    // when nothing has that name in the start folder (a new file may be made).
    std::optional<struct stat> existing;
};

// Resolves name (one component, no "/") in the folder folderFd under the rules
// above. Throws SettingsError when name is anything the rules refuse (also a
// dangling link, a link loop, a name with "/"), or when it cannot be looked at.
OwnedFile resolveOwnedFile(int folderFd, const QByteArray& name);

// Opens the resolved existing file with accessMode (O_RDONLY, O_WRONLY or
// O_RDWR), never following a link on the final name, and checks that what it
// opened is the very file resolveOwnedFile saw (a swap in between is caught).
// Returns the descriptor; an invalid one with errno from open when the open
// itself fails. Throws SettingsError when a different file, or a link, is
// found in its place.
UniqueFd openOwnedFile(const OwnedFile& file, int accessMode);

// The text for a file the rules refuse, shared by reader and writer.
QString refusedFileMessage(const QString& name);

}  // namespace settings
