// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's content in one step: a new file beside it, written and
// synced, renamed over the old name. A crash or a failure at any point leaves
// either the old content or the new one, never a mix or an empty file.
#pragma once

#include "owned_file.h"

#include <QByteArrayView>

namespace settings {

enum class ReplaceOutcome {
    Replaced,
    // Nothing changed: the folder does not let us create the new file (its
    // permissions, a read-only mount), or the new file could not be given
    // the old one's group. Rewriting in place is the only way left.
    NeedsInPlace,
};

// Writes bytes as file's content through a temporary file in file.folder,
// created with O_EXCL|O_NOFOLLOW and locked while it is written (the unfinished
// temporary files of earlier saves of the same name are removed first; see
// temporary_files.h), given the old file's mode and group (a new
// file gets 0666 less the umask), written unbuffered with every write checked,
// fdatasync'ed, renamed over file.name, and the folder fsync'ed. Throws
// SettingsError when a write, a sync or the rename fails (the temporary file is
// removed, the old file keeps its content), and when the folder's sync fails
// after the rename (the new content is in place then, but may not survive a
// crash).
ReplaceOutcome replaceAtomically(const OwnedFile& file, QByteArrayView bytes);

}  // namespace settings
