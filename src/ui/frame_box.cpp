// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_box.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr int kCaptionLeft = 8;  // the caption's left edge, from the frame's
constexpr int kCaptionGap = 2;   // the top line stops this far from the caption

}  // namespace

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

const FrameBox::CaptionMetrics& FrameBox::captionMetrics() const
{
    const QString caption = title();
    if (metrics_ && metrics_->title == caption)
        return *metrics_;
    const QFontMetrics metrics = fontMetrics();
    // The line box over every face that draws it: a Japanese caption may come
    // from a fallback face that stands taller than the frame's own font.
    const QRect logical = metrics.boundingRect(caption);
    const int ascent = std::max(metrics.ascent(), -logical.top());
    const int descent = std::max(metrics.descent(), logical.bottom() + 1);
    metrics_ = CaptionMetrics{caption, ascent, ascent + descent, metrics.horizontalAdvance(caption)};
    return *metrics_;
}

void FrameBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        metrics_.reset();
    QGroupBox::changeEvent(event);
}

QRect FrameBox::borderRect() const
{
    const int top = captionMetrics().height / 2 - kBorderWidth / 2;
    return QRect(0, top, width(), height() - top);
}

QRect FrameBox::captionRect() const
{
    const CaptionMetrics& caption = captionMetrics();
    return QRect(kCaptionLeft - kCaptionGap, 0, caption.advance + 2 * kCaptionGap, caption.height);
}

void FrameBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect border = borderRect();
    const QRect caption = title().isEmpty() ? QRect() : captionRect();
    // One etched line: drawn as a rectangle whose top is interrupted by the caption.
    const auto outline = [&](const QRect& r, const QColor& colour) {
        painter.setPen(colour);
        if (caption.isNull()) {
            painter.drawLine(r.topLeft(), r.topRight());
        } else {
            if (caption.left() > r.left())
                painter.drawLine(r.left(), r.top(), caption.left() - 1, r.top());
            if (caption.right() < r.right())
                painter.drawLine(caption.right() + 1, r.top(), r.right(), r.top());
        }
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    // Etched: a light line a pixel right of and below a shadow line.
    outline(border.adjusted(1, 1, 0, 0), palette().color(QPalette::Light));
    outline(border.adjusted(0, 0, -1, -1), palette().color(QPalette::Dark));
    // Laying the caption out is most of a paint: skipped when the rows of its
    // line box are not repainted (a child's old place below it).
    if (!caption.isNull() && event->region().intersects(QRect(0, 0, width(), caption.height()))) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(QPoint(kCaptionLeft, captionMetrics().ascent), title());
    }
}

}  // namespace ui
