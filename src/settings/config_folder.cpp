// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_folder.h"

#include <QFile>

#include <fcntl.h>

namespace settings {

// Opens the folder that later lookups start from: first for reading, then with O_PATH, whose
// descriptor still serves as a base for openat but cannot be synced.
UniqueFd openFolderAt(int atFd, const char* path, bool& canSync)
{
    UniqueFd fd(::openat(atFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    canSync = fd.valid();
    if (!fd.valid())
        fd.reset(::openat(atFd, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

ConfigFolder::ConfigFolder(const QString& path)
    : fd_(openFolderAt(AT_FDCWD, QFile::encodeName(path).constData(), canSync_))
{
}

}  // namespace settings
