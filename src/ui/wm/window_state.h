// What the window-manager calls remember about one window. It is a child
// object of the window, so it goes when the window goes.
#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QRgb>

#include <cstdint>

class QWidget;

namespace wm {

class WindowState : public QObject {
    Q_OBJECT
public:
    // The window's state, created with an empty style on first use. Never null.
    static WindowState *of(QWidget *window);
    // The window's state when it has one, else null.
    static WindowState *find(const QWidget *window);

    std::int32_t exStyle = 0;
    bool colorKeyed = false;
    QRgb colorKey = 0;
    bool shapeValid = false;  // lastImage and lastRegion describe the current mask
    QImage lastImage;
    QImage scratch;           // reused render target, so a tick allocates nothing
    QRegion lastRegion;
    bool skipTaskbar = false;
    bool keepAbove = false;   // topmost asked for after the native window existed

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowState(QWidget *window);
};

}  // namespace wm
