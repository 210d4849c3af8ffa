// SPDX-License-Identifier: GPL-3.0-or-later
// A face at one size in device pixels whose glyphs are drawn without
// anti-aliasing: every glyph is rasterised once, by Qt (so its hinting is
// Qt's), and kept as ink. The X server draws these same pixels from a glyph
// set, and a glyph's shape is its ink, exact to the pixel.
#pragma once

#include "ink.h"

#include <QRawFont>
#include <QString>

#include <unordered_map>
#include <vector>

class QFont;

namespace wm {

struct MonoGlyph {
    Ink ink;          // relative to the pen origin on the baseline
    qreal advance = 0;
};

class MonoFace {
public:
    // The face of font (which must ask for no anti-aliasing) at scale device
    // pixels per logical pixel; one per font and scale for the whole process,
    // never destroyed. Null when the font is anti-aliased or has no face.
    static const MonoFace *of(const QFont &font, qreal scale);

    MonoFace(const MonoFace &) = delete;
    MonoFace &operator=(const MonoFace &) = delete;

    // Distinct for every face of the process; 0 is no face.
    quint32 id() const { return id_; }
    qreal ascent() const { return raw_.ascent(); }

    // The glyphs of text; false when a character has none in this face.
    bool glyphsFor(const QString &text, std::vector<quint32> &glyphs) const;
    // The glyph, rasterised at its first use.
    const MonoGlyph &glyph(quint32 index) const;
    // Rows [top, bottom] relative to the baseline that the glyphs of a number
    // and its unit ink ("0"-"9", separators, "KMB"): text placed by them
    // stays put when its digits change.
    int referenceTop() const { return referenceTop_; }
    int referenceBottom() const { return referenceBottom_; }

private:
    MonoFace(const QRawFont &raw, quint32 id);

    QRawFont raw_;
    quint32 id_;
    int referenceTop_ = 0;
    int referenceBottom_ = -1;
    mutable std::unordered_map<quint32, MonoGlyph> glyphs_;
};

}  // namespace wm
