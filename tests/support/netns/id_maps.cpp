// SPDX-License-Identifier: GPL-3.0-or-later
#include "id_maps.h"

#include <fcntl.h>
#include <unistd.h>

namespace testsupport::netns {

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel accepts an id map only once per namespace, so a short write is not continued but
    // counts as a failure.
    const bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return ok;
}

bool mapIds(int innerId, uid_t outerUid, gid_t outerGid)
{
    // A map line holds inner id, outer id and length: innerId 0 with outerUid 1000 gives "0 1000
    // 1", a range of one id.
    const QByteArray inner = QByteArray::number(innerId) + ' ';
    return writeProcFile("/proc/self/setgroups", "deny")
           && writeProcFile("/proc/self/uid_map", inner + QByteArray::number(outerUid) + " 1")
           && writeProcFile("/proc/self/gid_map", inner + QByteArray::number(outerGid) + " 1");
}

}  // namespace testsupport::netns
