// What the window-manager calls remember about one window. It is a child
// object of the window, so it goes when the window goes.
#pragma once

#include "color_key_rows.h"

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
    ~WindowState() override;

    std::int32_t exStyle = 0;
    bool colorKeyed = false;
    QRgb colorKey = 0;
    bool shapeValid = false;  // lastImage and lastRegion describe the current mask
    QImage lastImage;
    QImage scratch;           // reused render target, so a tick allocates nothing
    QRegion lastRegion;
    bool rendering = false;     // our own render() is painting the window: not the backing store
    ColorKeyRows rows;          // the shape by rows of the backing store, empty when not taken from it
    QRegion painted;            // painted into the backing store since the shape last followed it
    unsigned shapedWindow = 0;  // the X window lastRegion was set on directly, 0 when through the widget's mask
    bool skipTaskbar = false;
    bool keepAbove = false;   // topmost asked for after the native window existed

    // Follows Qt's paints of the window and its child widgets into the
    // backing store: once the paint is done, the shape is brought in step
    // from the painted pixels, so nothing is drawn twice.
    void followPaints();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowState(QWidget *window);
    void watch(QObject *object);
    void notePaint(QWidget *widget, const QRegion &region);
    void reshapeFromPaints();

    bool followingPaints_ = false;
    bool reshapeQueued_ = false;
};

}  // namespace wm
