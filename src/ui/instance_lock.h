// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per user where no X server decides it (offscreen and other
// platforms), and the second line behind the X selection: an advisory lock
// (flock) on a file in a private folder of the user. The kernel drops the lock
// with the last descriptor, so a holder that was killed leaves a stale file
// whose lock the next start takes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ui {

class InstanceLock {
public:
    enum class Outcome {
        Acquired,      // this process is the one instance; held until destruction
        HeldElsewhere, // another running process holds it
        Unavailable,   // the lock file could not be made (the caller decides)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries to take the lock on path without waiting. Returns the outcome;
    // never throws. The file is created (mode 0600) when missing and never removed.
    Outcome acquire(const QString& path);
    bool held() const { return fd_ >= 0; }

    // A folder that may hold the lock; made (0700) when missing if create is set.
    struct Folder {
        QByteArray path;
        bool create;
    };

    // velkaro.lock in the first of folders that is a private folder of ours: a
    // real directory (no symlink), owned by this user, closed to group and
    // others. Folders that exist are never changed; a folder someone else made
    // is passed over. Empty when none is usable. Never throws.
    static QString pathIn(const QList<Folder>& folders);

    // pathIn of, in order: $XDG_RUNTIME_DIR; /run/user/UID (the runtime folder
    // itself, for starts without the variable); HOME/.cache/velkaro-HOST, HOME
    // from the password database ($HOME only without an entry) and HOST the
    // host name (a home shared between machines must not join their locks);
    // /tmp/velkaro-UID. A folder another user made in /tmp therefore no longer
    // switches the lock off for anyone with a home.
    static QString defaultPath();

private:
    int fd_ = -1;
};

}  // namespace ui
