// SPDX-License-Identifier: GPL-3.0-or-later
// The id maps of a fresh user namespace, written from inside it. Plain
// syscalls on /proc, safe in a forked child of a threaded test.
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace testsupport::netns {

// Writes text to the /proc file at path in one write(2). Returns false, with
// errno set, when the file cannot be opened or takes fewer bytes.
bool writeProcFile(const char* path, const QByteArray& text);

// Maps innerId, as uid and gid, to outerUid and outerGid in the caller's new
// user namespace, giving up setgroups first (as an unprivileged gid map needs);
// written from inside, a map may name only the caller's own ids.
// Returns false, with errno set, at the first write that fails.
bool mapIds(int innerId, uid_t outerUid, gid_t outerGid);

}  // namespace testsupport::netns
