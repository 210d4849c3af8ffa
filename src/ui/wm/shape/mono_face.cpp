// SPDX-License-Identifier: GPL-3.0-or-later
#include "mono_face.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace wm {

namespace {

QString referenceText() { return QStringLiteral("0123456789.,KMB"); }

}  // namespace

const MonoFace *MonoFace::of(const QFont &font, qreal scale)
{
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (!(font.styleStrategy() & QFont::NoAntialias) || !(scale > 0))
        return nullptr;
    // Faces live as long as the process: a strip uses three, at one scale.
    static std::map<std::pair<QString, qint64>, std::unique_ptr<MonoFace>> faces;
    // Incremented before use, so the first face gets 1 and 0 stays free to mean no face.
    static quint32 lastId = 0;
    // Scales are told apart to a thousandth: 1.25 and 1.2504 both become 1250 and share the face
    // made for whichever came first.
    const auto key = std::make_pair(font.key(), qint64(std::llround(scale * 1000)));
    auto found = faces.find(key);
    if (found != faces.end())
        return found->second.get();
    QRawFont raw = QRawFont::fromFont(font);
    // Nothing is stored for an invalid face, so a later call tries again.
    if (!raw.isValid())
        return nullptr;
    // A face of 12 pixels at scale 1.5 is rasterised at 18, so its ink is in device pixels.
    if (scale != 1.0)
        raw.setPixelSize(raw.pixelSize() * scale);
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<MonoFace> face(new MonoFace(raw, ++lastId));
    return faces.emplace(key, std::move(face)).first->second.get();
}

MonoFace::MonoFace(const QRawFont &raw, quint32 id) : raw_(raw), id_(id)
{
    std::vector<quint32> glyphs(std::size_t(referenceText().size()));
    int found = int(glyphs.size());
    raw_.glyphIndexesForChars(referenceText().constData(), int(glyphs.size()), glyphs.data(), &found);
    // bottom < top stands for nothing measured yet, and remains as an empty range when no
    // reference glyph has ink.
    int top = 0, bottom = -1;
    for (int i = 0; i < found; ++i) {
        // Index 0 is the font's missing-glyph box, whose height must not count.
        if (glyphs[std::size_t(i)] == 0)
            continue;
        const Ink &ink = glyph(glyphs[std::size_t(i)]).ink;
        if (ink.isEmpty())
            continue;
        top = bottom < top ? ink.box.top() : std::min(top, ink.box.top());
        bottom = std::max(bottom, ink.box.bottom());
    }
    referenceTop_ = top;
    referenceBottom_ = bottom;
}

// Use glyphs only when this returns true; on false it may hold unusable indexes. Empty text
// succeeds with no glyphs.
bool MonoFace::glyphsFor(const QString &text, std::vector<quint32> &glyphs) const
{
    const int count = int(text.size());
    glyphs.resize(std::size_t(count));
    int found = count;
    if (count > 0 && (!raw_.glyphIndexesForChars(text.constData(), count, glyphs.data(), &found) || found != count))
        return false;
    // Surrogate pairs take one glyph for two characters.
    glyphs.resize(std::size_t(found));
    return std::find(glyphs.begin(), glyphs.end(), 0u) == glyphs.end();
}

// Fills the cache on a miss even though it is const. References returned stay valid as more glyphs
// are added, because unordered_map does not move its elements when it rehashes.
const MonoGlyph &MonoFace::glyph(quint32 index) const
{
    auto found = glyphs_.find(index);
    if (found != glyphs_.end())
        return found->second;
    MonoGlyph glyph;
    QPointF advance;
    // If the lookup fails, the advance stays 0 and the glyph is still cached.
    if (raw_.advancesForGlyphIndexes(&index, &advance, 1))
        glyph.advance = advance.x();
    // Drawn alone, at a whole pixel, as Qt's raster engine draws it in a run.
    const QRectF bounds = raw_.boundingRect(index);
    // Rounded outwards with three spare pixels on each side, since ink falling outside area would
    // be cut off by the image's edge.
    const QRect area = bounds.toAlignedRect().adjusted(-3, -3, 3, 3);
    glyph.ink = rasterInk(area, [this, index](QPainter &painter) {
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes({index});
        run.setPositions({QPointF(0, 0)});
        // White on rasterInk's black background, so drawn pixels differ from the black it scans
        // for.
        painter.setPen(Qt::white);
        painter.drawGlyphRun(QPointF(0, 0), run);
    });
    return glyphs_.emplace(index, std::move(glyph)).first->second;
}

}  // namespace wm
