// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtmask_backend.h"

#include "masked_window.h"

#include <QPoint>
#include <QWidget>

namespace wm::qtmask {

namespace {

class QtMaskBackend final : public Backend {
public:
    // The caller owns the result, which keeps window as a raw pointer and holds all the mask
    // state; the backend itself has none, so one instance serves every window.
    std::unique_ptr<NativeWindow> attach(QWidget *window) const override
    {
        return std::make_unique<MaskedWindow>(window);
    }
    QPoint windowPosition(const QWidget &window) const override { return window.pos(); }
};

}  // namespace

const Backend &backend()
{
    static const QtMaskBackend instance;
    return instance;
}

}  // namespace wm::qtmask
