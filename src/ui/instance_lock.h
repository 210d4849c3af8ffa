// One instance per user session: an advisory lock (flock) on a file in the
// user's runtime directory. The kernel drops the lock with the last descriptor,
// so a holder that was killed leaves a stale file whose lock the next start takes.
#pragma once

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

    // $XDG_RUNTIME_DIR/velkaro.lock, or /tmp/velkaro-UID/velkaro.lock when the
    // runtime directory is unset or unusable. The fallback folder is created
    // 0700 and refused (empty result) unless it is our own, private, real folder.
    static QString defaultPath();

private:
    int fd_ = -1;
};

}  // namespace ui
