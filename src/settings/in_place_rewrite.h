// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting a file through its own descriptor, for a file in a folder that
// lets no new file be made beside it (a writable config.ini in a read-only
// folder). The inode, and with it owner, group and mode, stays.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace settings {

// Makes the file open on fd (read-write, a regular file already checked as
// ours) hold exactly bytes. The space is reserved first, so a full disk is
// found before the old content is touched; then the bytes are written with
// every write checked, the file cut to their length and fdatasync'ed. On a
// failure after the first byte was written the old content is written back.
// Throws SettingsError when the file has another name as well (a hard link
// elsewhere would change too), is larger than kMaxConfigBytes, or when the
// reservation, a write, the cut or the sync fails; the file then holds its old
// content. A crash in the middle of the write can leave it mixed: this is the
// fallback, used only where replacing the file is impossible.
void rewriteInPlace(int fd, QByteArrayView bytes, const QString& name);

}  // namespace settings
