// SPDX-License-Identifier: GPL-3.0-or-later
// What the window-manager calls remember about one window: the style and the
// colour key they were given, and the backend's own state for the window. It
// is a child object of the window, so it goes when the window goes.
#pragma once

#include "backend.h"

#include <QObject>
#include <QRgb>

#include <cstdint>
#include <memory>

class QWidget;

namespace wm {

class WindowState : public QObject {
    Q_OBJECT
public:
    // The window's state, created with an empty style on first use. Never null.
    static WindowState *of(QWidget *window);
    // The window's state when it has one, else null.
    static WindowState *find(const QWidget *window);
    ~WindowState() override;

    std::int32_t exStyle = 0;
    bool colorKeyed = false;
    QRgb colorKey = 0;
    const std::unique_ptr<NativeWindow> native;  // the backend's state for the window

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowState(QWidget *window);
};

}  // namespace wm
