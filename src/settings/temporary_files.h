// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files of a save (atomic_replace.h), and the clean-up of those
// a save did not finish: a save killed before its rename (SIGTERM during a
// slow data sync, a crash, a power cut) leaves ".config.ini.<13 base-36
// digits>" beside the file, and the next save in that folder removes it.
//
// How a save's own temporary file is told from everything else:
//  - the name: "." + the file's name + "." + exactly 13 digits of [0-9a-z]
//    that read as a 64-bit number in base 36, as temporaryName makes them;
//  - a regular file (not followed when a link), of the effective user, with
//    one name only (a second name would keep its content anyway);
//  - not another save's that is still running. Each save takes an exclusive
//    flock(2) on its temporary file right after creating it and holds it
//    until the rename (or its removal) is done; the kernel drops the lock
//    when the process dies, however it dies. The clean-up removes a file only
//    while it holds that lock itself, taken without waiting, so a file whose
//    save runs (or is stopped) is never touched. Between a save's create and
//    its lock, a clean-up may take the lock first and remove the name; the
//    save sees that after locking (its descriptor no longer has that name)
//    and starts again with a new name. A temporary file of a running save of
//    an older program, which took no lock, cannot be told from a dead one.
//  - Where flock is not supported (it fails other than EWOULDBLOCK), saves
//    run unlocked and the clean-up, which cannot lock either, removes nothing.
#pragma once

#include "unique_fd.h"

#include <QByteArray>

namespace settings {

// A fresh random temporary name for name (one path component).
QByteArray temporaryName(const QByteArray& name);

// True when entry has the form temporaryName gives for name.
bool isTemporaryName(const QByteArray& entry, const QByteArray& name);

// Locks fd, just created as entry in folder with O_EXCL, for the rest of the
// save. False when the name is lost already (a clean-up holds or removed it):
// the caller closes fd and tries another name; it never unlinks this one.
bool claimTemporary(int fd, int folder, const QByteArray& entry);

// Removes every unfinished temporary file of name in folder, under the rules
// above. Never throws and reports nothing: a file that cannot be examined,
// locked or removed stays, and a folder that cannot be listed is left alone.
void removeUnfinishedTemporaries(int folder, const QByteArray& name);

}  // namespace settings
