// SPDX-License-Identifier: GPL-3.0-or-later
#include "layer_window.h"

#include "connection.h"
#include "render_window.h"
#include "scene_image.h"
#include "shm_buffer.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QEvent>
#include <QWidget>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wm::wayland {

namespace {

// Buffers a surface may hold at once: one the compositor shows, one being
// drawn, one spare for a compositor slow to release.
constexpr std::size_t kMaxBuffers = 3;

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void *data, zwlr_layer_surface_v1 *, std::uint32_t serial, std::uint32_t, std::uint32_t) {
        static_cast<LayerWindow *>(data)->configured(serial);
    },
    [](void *data, zwlr_layer_surface_v1 *) { static_cast<LayerWindow *>(data)->closed(); },
};

// The logical pixels that cover a rectangle of device pixels.
QRect logicalCover(const QRect &device, int scale)
{
    const int left = device.left() / scale;
    const int top = device.top() / scale;
    const int right = (device.right() + scale) / scale;
    const int bottom = (device.bottom() + scale) / scale;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void copyRect(const QImage &from, QImage &to, const QRect &rect)
{
    const std::size_t bytes = std::size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(to.scanLine(y) + std::size_t(rect.left()) * 4, from.constScanLine(y) + std::size_t(rect.left()) * 4,
                    bytes);
}

}  // namespace

LayerWindow::LayerWindow(Connection &connection, QWidget *window)
    : connection_(connection), window_(window), place_(window->pos())
{
    window->installEventFilter(this);
    connect(&connection, &Connection::outputsChanged, this, &LayerWindow::outputsChanged);
}

LayerWindow::~LayerWindow() { unmap(); }

void LayerWindow::keyChanged()
{
    // Qt keeps the window as a widget tree (what it shows, what screen
    // readers read) and never maps it: the layer surface shows it instead.
    if (!keyed_ && window_ && !window_->isVisible())
        window_->setAttribute(Qt::WA_DontShowOnScreen);
    keyed_ = true;
    rows_.clear();  // the next picture is drawn whole with the new key
}

void LayerWindow::reshape(QRgb key)
{
    rows_.clear();
    draw(key, QRegion());
}

void LayerWindow::reshape(QRgb key, const QRegion &changed) { draw(key, changed); }

void LayerWindow::dropColorKey(bool)
{
    if (!keyed_)
        return;
    keyed_ = false;
    unmap();
    picture_ = QImage();
    rows_.clear();
    if (window_)
        window_->setAttribute(Qt::WA_DontShowOnScreen, false);
}

void LayerWindow::aboutToShow()
{
    if (keyed_)
        map();
}

void LayerWindow::moved(const QPoint &place)
{
    place_ = place;
    if (!layer_)
        return;
    if (connection_.outputAt(place_) != output_) {
        unmap();  // a layer surface stays on the output it was made for
        map();
        return;
    }
    applyMargins();
    wl_surface_commit(surface_);
    connection_.flush();
}

std::optional<QPoint> LayerWindow::place() const
{
    if (!keyed_)
        return std::nullopt;
    return place_;
}

bool LayerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::Hide)
        unmap();
    // The layer surface shows the window: Qt's own paints of it (the update
    // requests a new text posts) would render into a backing store no one sees.
    return keyed_ && event->type() == QEvent::UpdateRequest;
}

void LayerWindow::map()
{
    if (layer_ || !window_ || !connection_.layerShell())
        return;
    output_ = connection_.outputAt(place_);
    const int scale = output_ ? output_->scale : 1;
    if (scale != scale_) {
        scale_ = scale;
        rows_.clear();  // drawn whole at the output's scale before it shows
    }
    surface_ = wl_compositor_create_surface(connection_.compositor());
    wl_surface_set_user_data(surface_, this);
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell(), surface_,
                                                   output_ ? output_->output : nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_TOP, "velkaro");
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
    zwlr_layer_surface_v1_set_size(layer_, std::uint32_t(window_->width()), std::uint32_t(window_->height()));
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    applyMargins();
    // The first commit carries no buffer: the compositor answers with a configure.
    wl_surface_commit(surface_);
    buffers_.clear();
    damage_ = QRegion(picture_.rect());
    inputWhole_ = true;
    connection_.flush();
}

void LayerWindow::unmap()
{
    if (input_)
        wl_region_destroy(input_);
    input_ = nullptr;
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    if (surface_)
        wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    output_ = nullptr;
    configured_ = false;
    buffers_.clear();
    connection_.flush();
}

void LayerWindow::configured(std::uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    configured_ = true;
    if (window_ && picture_.size() != window_->size() * scale_) {
        rows_.clear();
        draw(key_, QRegion());
    } else {
        present();
    }
    // A configure answers a commit (a move too): the surface commits again
    // only when its picture changes, as the acknowledgement needs none.
    connection_.flush();
}

void LayerWindow::closed()
{
    // The output went away: the surface is dead, and the strip comes back on
    // the output nearest to its place once the outputs have settled.
    unmap();
    QMetaObject::invokeMethod(
        this, [this] {
            if (keyed_ && window_ && window_->isVisible())
                map();
        },
        Qt::QueuedConnection);
}

void LayerWindow::outputsChanged()
{
    if (!layer_)
        return;
    const auto &outputs = connection_.outputs();
    const bool present = std::any_of(outputs.begin(), outputs.end(),
                                     [this](const std::unique_ptr<Output> &o) { return o.get() == output_; });
    if (!present) {
        output_ = nullptr;  // closed() follows and maps it again
        return;
    }
    if (output_->scale != scale_) {
        unmap();
        map();
        return;
    }
    applyMargins();
    wl_surface_commit(surface_);
    connection_.flush();
}

void LayerWindow::applyMargins()
{
    const QPoint origin = output_ ? output_->logical.topLeft() : QPoint();
    zwlr_layer_surface_v1_set_margin(layer_, place_.y() - origin.y(), 0, 0, place_.x() - origin.x());
}

void LayerWindow::draw(QRgb key, const QRegion &changed)
{
    key_ = key;
    if (!window_ || !keyed_)
        return;
    const QSize device = window_->size() * scale_;
    if (picture_.size() != device) {
        picture_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(0);
        rows_.clear();
        for (const std::unique_ptr<ShmBuffer> &buffer : buffers_)
            buffer->stale = QRegion(picture_.rect());
    }
    const bool whole = rows_.isEmpty();
    const QRegion area = whole ? QRegion(window_->rect()) : changed & QRegion(window_->rect());
    if (area.isEmpty())
        return;
    deviceArea_.clear();
    for (const QRect &rect : area)
        if (const QRect inside = Scene::toDevice(rect, scale_) & picture_.rect(); !inside.isEmpty())
            deviceArea_.push_back(inside);
    scene_.reset(scale_, deviceArea_);
    if (describeWindow(*window_, scene_)) {
        if (whole)
            rows_.reset(device.height());
        rows_.paint(scene_, deviceArea_, key);
        paintScene(scene_, deviceArea_, picture_);
    } else {
        // Some part says nothing of what it paints: Qt renders the whole window.
        QImage image(device, QImage::Format_RGB32);
        image.fill(Qt::black);
        image.setDevicePixelRatio(scale_);
        renderWindow(window_, image, QRegion());
        image.setDevicePixelRatio(1);
        rows_.scan(image, key, 0, image.height());
        picture_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        deviceArea_.assign(1, picture_.rect());
    }
    keyOut(picture_, deviceArea_, key);
    for (const QRect &rect : deviceArea_) {
        damage_ += rect;
        for (const std::unique_ptr<ShmBuffer> &buffer : buffers_)
            buffer->stale += rect;
    }
    if (rows_.version() != inputVersion_) {
        inputVersion_ = rows_.version();
        lastInput_ = rows_.rects();
        if (whole)
            inputWhole_ = true;
        else
            inputStale_ += area;
    }
    present();
}

ShmBuffer *LayerWindow::freeBuffer()
{
    for (const std::unique_ptr<ShmBuffer> &buffer : buffers_)
        if (!buffer->busy() && buffer->size() == picture_.size())
            return buffer.get();
    buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                  [this](const std::unique_ptr<ShmBuffer> &b) {
                                      return !b->busy() && b->size() != picture_.size();
                                  }),
                   buffers_.end());
    if (buffers_.size() >= kMaxBuffers)
        return nullptr;
    std::unique_ptr<ShmBuffer> buffer = ShmBuffer::create(connection_.shm(), picture_.size(), [this] { present(); });
    if (!buffer)
        return nullptr;
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void LayerWindow::present()
{
    if (!surface_ || !configured_ || picture_.isNull() || (damage_.isEmpty() && !inputWhole_ && inputStale_.isEmpty()))
        return;
    ShmBuffer *buffer = freeBuffer();
    if (!buffer)
        return;  // every buffer is still on screen: the next change presents
    for (const QRect &rect : buffer->stale)
        copyRect(picture_, buffer->image(), rect & picture_.rect());
    buffer->stale = QRegion();
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, buffer->buffer(), 0, 0);
    for (const QRect &rect : damage_)
        wl_surface_damage_buffer(surface_, rect.x(), rect.y(), rect.width(), rect.height());
    damage_ = QRegion();
    sendInputRegion();
    buffer->setBusy();
    wl_surface_commit(surface_);
    connection_.flush();
}

// The input region: whole after a whole draw or a new surface, else only
// where it changed (cut there, and the kept pixels there added again).
void LayerWindow::sendInputRegion()
{
    if (!inputWhole_ && inputStale_.isEmpty())
        return;
    if (inputWhole_ || !input_) {
        if (input_)
            wl_region_destroy(input_);
        input_ = wl_compositor_create_region(connection_.compositor());
        for (const QRect &rect : lastInput_) {
            const QRect logical = logicalCover(rect, scale_);
            wl_region_add(input_, logical.x(), logical.y(), logical.width(), logical.height());
        }
    } else {
        for (const QRect &stale : inputStale_) {
            wl_region_subtract(input_, stale.x(), stale.y(), stale.width(), stale.height());
            const QRect device = Scene::toDevice(stale, scale_);
            for (const QRect &rect : lastInput_) {
                const QRect inside = rect & device;
                if (inside.isEmpty())
                    continue;
                const QRect logical = logicalCover(inside, scale_) & stale;
                wl_region_add(input_, logical.x(), logical.y(), logical.width(), logical.height());
            }
        }
    }
    wl_surface_set_input_region(surface_, input_);
    inputWhole_ = false;
    inputStale_ = QRegion();
}

}  // namespace wm::wayland
