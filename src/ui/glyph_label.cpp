// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyph_label.h"

#include "ink.h"
#include "mono_face.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

// Tries a direct way of drawing first and leaves the rest to QLabel. A monochrome label whose text
// cannot be placed goes straight to QLabel's paint, not through paintGlyphs().
void GlyphLabel::paintEvent(QPaintEvent* event)
{
    if (drawsMonochrome()) {
        if (text().isEmpty())
            return;
        QPainter painter(this);
        // place() answers in device pixels of the window, not of the label, so it needs the scale
        // this painter works at.
        const qreal scale = wm::paintInWindowPixels(painter, *this);
        if (const Placed* placed = place(scale)) {
            const QColor colour = palette().color(foregroundRole());
            for (std::size_t i = 0; i < placed->glyphs.size(); ++i)
                wm::paintInk(painter, placed->face->glyph(placed->glyphs[i]).ink, placed->origins[i], placed->box,
                             colour);
            return;
        }
    } else if (paintGlyphs()) {
        return;
    }
    QLabel::paintEvent(event);
}

void GlyphLabel::changeEvent(QEvent* event)
{
    // The check in place() compares text, scale and rectangles but not the font, so a placement
    // from the old font would still match if it were kept. A faceScale_ of 0 equals no real scale
    // and forces a new face lookup.
    if (event->type() == QEvent::FontChange) {
        rawFont_ = QRawFont();
        face_ = nullptr;
        faceScale_ = 0;
        placed_ = Placed();
    }
    QLabel::changeEvent(event);
}

bool GlyphLabel::drawsMonochrome() const
{
    // These are the conditions under which place() lays text out as the label would: plain,
    // centred, at the top, with no frame, margin or indent. A negative indent is QLabel's default
    // and passes. paintGlyphs() tests the same layout conditions, so change both together.
    return (font().styleStrategy() & QFont::NoAntialias) && textFormat() == Qt::PlainText
           && alignment() == (Qt::AlignHCenter | Qt::AlignTop) && frameWidth() == 0 && margin() == 0 && indent() <= 0
           && isEnabled();
}

bool GlyphLabel::describe(wm::Scene& scene, const QRect& box) const
{
    if (!drawsMonochrome())
        return false;
    // The background goes in ahead of the glyphs, which lie on top of it. With empty text it is
    // all there is to describe, and that counts as success.
    if (autoFillBackground())
        scene.fill(box, palette().color(backgroundRole()).rgb());
    if (text().isEmpty())
        return true;
    const Placed* placed = place(scene.scale());
    if (!placed)
        return false;
    const QRgb colour = palette().color(foregroundRole()).rgb();
    for (std::size_t i = 0; i < placed->glyphs.size(); ++i)
        scene.glyph(*placed->face, placed->glyphs[i], placed->origins[i], box, colour);
    return true;
}

QRect GlyphLabel::rectInWindow() const
{
    return isWindow() ? rect() : QRect(mapTo(window(), QPoint()), size());
}

QRect GlyphLabel::shownInWindow() const
{
    // A later sibling is painted over this label: an opaque one across its
    // whole width, over its top or bottom rows, hides those rows.
    QRect shown = contentsRect().translated(rectInWindow().topLeft());
    const QWidget* parent = parentWidget();
    if (isWindow() || !parent)
        return shown;
    // pos() counts from the parent, so this difference is the parent's origin in the window; it
    // carries the siblings' geometry into the same coordinates as shown.
    const QPoint offset = rectInWindow().topLeft() - pos();
    const QObjectList& siblings = parent->children();
    // Children are stored in stacking order, so only those after this label can cover it. Should
    // indexOf() find nothing, i starts at 0 and the loop does not run.
    for (qsizetype i = siblings.indexOf(const_cast<GlyphLabel*>(this)) + 1; i > 0 && i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (!sibling || sibling->isWindow() || !sibling->isVisibleTo(parent) || !sibling->autoFillBackground())
            continue;
        const QRect over = sibling->geometry().translated(offset);
        if (over.left() > shown.left() || over.right() < shown.right() || !over.intersects(shown))
            continue;
        // With rows 20 to 39 showing, a sibling on rows 10 to 22 moves the top to 23, and one on
        // rows 35 to 50 moves the bottom to 34. One lying strictly between top and bottom changes
        // nothing.
        if (over.top() <= shown.top())
            shown.setTop(std::max(shown.top(), over.bottom() + 1));
        else if (over.bottom() >= shown.bottom())
            shown.setBottom(std::min(shown.bottom(), over.top() - 1));
    }
    return shown;
}

// The result points into placed_, so it holds only until the next placement or font change.
// placed_.face is set at the very end; a failed attempt leaves it null and is tried again on the
// next call.
const GlyphLabel::Placed* GlyphLabel::place(qreal scale) const
{
    const QString value = text();
    const QRect box = wm::Scene::toDevice(rectInWindow(), scale);
    const QRect shown = wm::Scene::toDevice(shownInWindow(), scale);
    if (placed_.face && placed_.text == value && placed_.scale == scale && placed_.box == box
        && placed_.shown == shown)
        return &placed_;
    placed_ = Placed();
    if (faceScale_ != scale) {  // finding the face builds the font's key: once per font and scale
        face_ = wm::MonoFace::of(font(), scale);
        faceScale_ = scale;
    }
    const wm::MonoFace* face = face_;
    if (!face || !face->glyphsFor(value, placed_.glyphs))
        return nullptr;
    const QRect contents = wm::Scene::toDevice(contentsRect().translated(rectInWindow().topLeft()), scale);

    // Across: the line of advances centred in the contents, each glyph on a
    // whole pixel; then the ink moved inside when it fits but pokes out.
    qreal width = 0;
    for (const quint32 glyph : placed_.glyphs)
        width += face->glyph(glyph).advance;
    // Each glyph is rounded from the exact running position, so rounding errors do not add up.
    // With contents at x 10, 60 wide, and advances totalling 25, start is 27.5: the first glyph
    // lands on 28, and after an advance of 7 the next lands on 35.
    const qreal start = contents.x() + (contents.width() - width) / 2;
    qreal pen = 0;
    // The vertical extent starts from the face's reference ink, not from this text alone, so the
    // baseline stays put while the digits change. The horizontal extent starts inverted and
    // remains so when no glyph has ink, which skips the shift below.
    int inkLeft = INT_MAX, inkRight = INT_MIN, inkTop = face->referenceTop(), inkBottom = face->referenceBottom();
    placed_.origins.reserve(placed_.glyphs.size());
    for (const quint32 glyph : placed_.glyphs) {
        const int x = int(std::lround(start + pen));
        placed_.origins.emplace_back(x, 0);
        const wm::Ink& ink = face->glyph(glyph).ink;
        pen += face->glyph(glyph).advance;
        if (ink.isEmpty())
            continue;
        inkLeft = std::min(inkLeft, x + ink.box.left());
        inkRight = std::max(inkRight, x + ink.box.right());
        // An inverted pair means there is no ink yet, so this glyph's top replaces the start value
        // instead of being compared with it.
        inkTop = inkBottom < inkTop ? ink.box.top() : std::min(inkTop, ink.box.top());
        inkBottom = std::max(inkBottom, ink.box.bottom());
    }
    int shiftX = 0;
    // Both edges are inclusive, hence "less than": ink from 9 to 30 is 22 pixels wide and fits
    // contents from 10 to 39, so it moves right by 1.
    if (inkLeft <= inkRight && inkRight - inkLeft < contents.width()) {
        if (inkLeft < contents.left())
            shiftX = contents.left() - inkLeft;
        else if (inkRight > contents.right())
            shiftX = contents.right() - inkRight;
    }
    // Down: a label's baseline, one ascent below the top, unless the ink
    // would leave the rows that show; then the least move that keeps it in,
    // or centred when it is taller than they are.
    int baseline = int(std::lround(contents.y() + face->ascent()));
    // Ink rows count from the baseline, negative above it. Ink from -9 to 2 is 12 rows high; in
    // shown rows 20 to 29 the baseline becomes 28 and one row is lost at each end. In rows 20 to
    // 35 a baseline of 34 would put ink on row 36, so it moves up to 33.
    if (inkTop <= inkBottom) {
        const int height = inkBottom - inkTop + 1;
        if (height > shown.height())
            baseline = shown.y() + (shown.height() - height) / 2 - inkTop;
        else if (baseline + inkBottom > shown.bottom())
            baseline = shown.bottom() - inkBottom;
        else if (baseline + inkTop < shown.top())
            baseline = shown.top() - inkTop;
    }
    // The origins were stored with y 0 because shift and baseline depend on the ink of the whole
    // text.
    for (QPoint& origin : placed_.origins)
        origin = QPoint(origin.x() + shiftX, baseline);
    placed_.text = value;
    placed_.scale = scale;
    placed_.box = box;
    placed_.shown = shown;
    placed_.face = face;
    return &placed_;
}

// Returns false before anything is drawn, so the caller can still let QLabel paint the whole
// label. The painter is therefore created only after the last check.
bool GlyphLabel::paintGlyphs()
{
    const QString value = text();
    if (value.isEmpty())
        return true;  // a label paints nothing for no text
    if (textFormat() != Qt::PlainText || alignment() != (Qt::AlignHCenter | Qt::AlignTop) || frameWidth() != 0
        || margin() != 0 || indent() > 0 || !isEnabled())
        return false;
    if (!rawFont_.isValid())
        rawFont_ = QRawFont::fromFont(font());
    if (!rawFont_.isValid())
        return false;
    const int count = int(value.size());
    glyphs_.resize(std::size_t(count));
    advances_.resize(std::size_t(count));
    int found = count;
    // found goes in as the room in glyphs_ and comes out as the number of glyphs. A surrogate pair
    // is two QChars but one glyph, so such text fails the comparison and is left to QLabel.
    if (!rawFont_.glyphIndexesForChars(value.constData(), count, glyphs_.data(), &found) || found != count)
        return false;
    for (const quint32 glyph : glyphs_)
        if (glyph == 0)
            return false;  // a character this face lacks: the label finds a face that has it
    if (!rawFont_.advancesForGlyphIndexes(glyphs_.data(), advances_.data(), count))
        return false;
    // Laid out as QPainter::drawText lays out one line: glyphs side by side,
    // the line centred in the contents, its baseline one ascent below the top.
    QList<QPointF> positions;
    positions.reserve(count);
    qreal x = 0;
    for (const QPointF& advance : advances_) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    const QRect box = contentsRect();
    const QPointF origin(box.x() + (box.width() - x) / 2, box.y() + rawFont_.ascent());
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(QList<quint32>(glyphs_.begin(), glyphs_.end()));
    run.setPositions(positions);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawGlyphRun(origin, run);
    return true;
}
