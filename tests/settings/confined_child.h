// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one step of a test in a forked child inside namespaces of its own, so
// that the step meets what an ordinary user meets even when the suite runs as
// root: permission bits that bind, and a tiny filesystem that fills up.
#pragma once

#include <QString>

#include <functional>
#include <sys/types.h>

namespace settingstest {

struct ChildReport {
    enum class Status {
        Done,         // the step ran; message is empty on success, else what went wrong
        Unavailable,  // the namespaces could not be made; message says why
    };
    Status status = Status::Unavailable;
    QString message;
};

// A step returns the empty text when all its checks held, else a description.
using ChildStep = std::function<QString()>;

// A user namespace in which the caller's files belong to an ordinary user and
// the step holds no capabilities. Never throws; a step that hangs is killed
// after timeoutMs and reported as a failure.
ChildReport runAsUnprivilegedUser(const ChildStep& step, int timeoutMs = 30000);

// A child that runs as uid and gid, with no supplementary groups: a real other
// user of this system, so files of several users can meet in one folder. Needs
// the caller to be root unless the ids are the caller's own, which it keeps
// (root then keeps its capabilities, whom the permission bits do not bind).
// Unavailable when the ids cannot be taken.
ChildReport runAsUser(uid_t uid, gid_t gid, const ChildStep& step, int timeoutMs = 30000);

// A user and mount namespace with a tmpfs of sizeKiB mounted on mountPoint (an
// existing, empty directory); the mount vanishes with the child. The step owns
// the tmpfs but holds no capabilities, so its permission bits bind.
ChildReport runOnTinyTmpfs(const QString& mountPoint, int sizeKiB, const ChildStep& step,
                           int timeoutMs = 30000);

}  // namespace settingstest
