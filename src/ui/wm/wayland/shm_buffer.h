// SPDX-License-Identifier: GPL-3.0-or-later
// A picture in shared memory that the compositor reads: premultiplied ARGB in
// device pixels, busy from its commit until the compositor releases it.
#pragma once

#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace wm::wayland {

class ShmBuffer {
public:
    // A buffer of size device pixels; null when the memory or the compositor
    // refuses it. released runs each time the compositor lets it go.
    static std::unique_ptr<ShmBuffer> create(wl_shm *shm, const QSize &size, std::function<void()> released);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer &) = delete;
    ShmBuffer &operator=(const ShmBuffer &) = delete;

    wl_buffer *buffer() const { return buffer_; }
    QImage &image() { return image_; }
    QSize size() const { return image_.size(); }
    bool busy() const { return busy_; }
    void setBusy() { busy_ = true; }

    // What the picture changed since this buffer was last written.
    QRegion stale;

    // The compositor's release event.
    static void onRelease(void *data, wl_buffer *buffer);

private:
    ShmBuffer() = default;

    wl_buffer *buffer_ = nullptr;
    void *memory_ = nullptr;
    std::size_t bytes_ = 0;
    QImage image_;
    bool busy_ = false;
    std::function<void()> released_;
};

}  // namespace wm::wayland
