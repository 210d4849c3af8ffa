// SPDX-License-Identifier: GPL-3.0-or-later
#include "shm_buffer.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace wm::wayland {

void ShmBuffer::onRelease(void *data, wl_buffer *)
{
    auto *buffer = static_cast<ShmBuffer *>(data);
    buffer->busy_ = false;
    if (buffer->released_)
        buffer->released_();
}

namespace {

const wl_buffer_listener kBufferListener = {ShmBuffer::onRelease};

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm *shm, const QSize &size, std::function<void()> released)
{
    if (!shm || size.isEmpty())
        return nullptr;
    const int stride = size.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
    const int fd = ::memfd_create("velkaro-strip", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<ShmBuffer> buffer(new ShmBuffer);
    if (::ftruncate(fd, off_t(bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void *memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    buffer->memory_ = memory;
    buffer->bytes_ = bytes;
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int(bytes));
    ::close(fd);  // the compositor has its own copy of the descriptor once sent
    // ARGB8888 is premultiplied ARGB in the machine's byte order: Qt's ARGB32_Premultiplied.
    buffer->buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    buffer->released_ = std::move(released);
    wl_buffer_add_listener(buffer->buffer_, &kBufferListener, buffer.get());
    buffer->image_ = QImage(static_cast<uchar *>(memory), size.width(), size.height(), stride,
                            QImage::Format_ARGB32_Premultiplied);
    buffer->stale = QRegion(QRect(QPoint(), size));
    return buffer;
}

ShmBuffer::~ShmBuffer()
{
    if (buffer_)
        wl_buffer_destroy(buffer_);
    image_ = QImage();
    if (memory_)
        ::munmap(memory_, bytes_);
}

}  // namespace wm::wayland
