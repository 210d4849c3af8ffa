// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's labels: the values ("12.5", "1,024") change every second, and
// the labels beside them are repainted with them.
//
// A QLabel lays its text out anew on each paint: script itemizing, shaping
// and line breaking, most of a tick's cost for a few characters. A glyph
// label looks its glyphs up in the face directly and draws them where the
// label would, falling back to the label's own paint for any character the
// face lacks.
//
// With a font that asks for no anti-aliasing (QFont::NoAntialias) its glyphs
// come from a monochrome face (wm/shape/mono_face.h) at the device's pixels,
// and the text is placed by its ink: centred across, and put on a baseline
// that keeps the ink of its glyphs, and of every digit, separator and unit
// letter, inside the rows of the label that show (those no later sibling
// covers), whatever the face's ascent. Such a label also says what it shows
// as items (wm::SceneSource), which the X server draws itself.
#pragma once

#include "scene.h"

#include <QLabel>
#include <QRawFont>

#include <vector>

namespace wm {
class MonoFace;
}

class GlyphLabel : public QLabel, public wm::SceneSource {
public:
    using QLabel::QLabel;

    bool describe(wm::Scene& scene, const QRect& box) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text's glyphs placed in device pixels of the window at a scale.
    struct Placed {
        QString text;
        qreal scale = 0;
        QRect box;  // the label in device pixels of the window
        QRect shown;
        const wm::MonoFace* face = nullptr;
        std::vector<quint32> glyphs;
        std::vector<QPoint> origins;
    };

    bool paintGlyphs();
    bool drawsMonochrome() const;
    // The placed text at scale, or null when the monochrome face cannot draw it.
    const Placed* place(qreal scale) const;
    // The label's rectangle in its window, and the rows of it that show.
    QRect rectInWindow() const;
    QRect shownInWindow() const;

    QRawFont rawFont_;
    mutable const wm::MonoFace* face_ = nullptr;  // the font's monochrome face at faceScale_
    mutable qreal faceScale_ = 0;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> advances_;
    mutable Placed placed_;
};
