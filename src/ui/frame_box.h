// SPDX-License-Identifier: GPL-3.0-or-later
// A frame as the dialogs' designs draw one: an etched border whose top line
// runs through the middle of the caption, the caption set into that line near
// the left, and the children placed from the frame's outer top-left corner
// (as the designs give their positions), clear of every line.
#pragma once

#include <QGroupBox>

#include <optional>

namespace ui {

class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    explicit FrameBox(const QString& caption, QWidget* parent = nullptr);

    // The outer edge of the border, frame coordinates: its top line lies at
    // half the caption's height. The border is kBorderWidth pixels thick.
    QRect borderRect() const;
    // Where the caption is drawn, with the gap it leaves in the top line.
    QRect captionRect() const;

    static constexpr int kBorderWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The caption measured in the frame's font: its line box over every face
    // that draws it, and its advance.
    struct CaptionMetrics {
        QString title;
        int ascent = 0;
        int height = 0;
        int advance = 0;
    };
    // Measuring shapes the text: done once per title and font, not on every
    // paint (a child whose size changes every second repaints the frame under it).
    const CaptionMetrics& captionMetrics() const;

    mutable std::optional<CaptionMetrics> metrics_;
};

}  // namespace ui
