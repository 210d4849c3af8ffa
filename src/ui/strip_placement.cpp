// SPDX-License-Identifier: GPL-3.0-or-later
#include "strip_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ui {

namespace {

bool holds(const QRect& area, const QRect& part) { return area.contains(part); }

// Squared distance between two rectangles, 0 when they touch or overlap.
std::int64_t gapSquared(const QRect& a, const QRect& b)
{
    const auto gap = [](int aStart, int aEnd, int bStart, int bEnd) -> std::int64_t {
        if (aEnd < bStart)
            return std::int64_t(bStart) - aEnd;
        if (bEnd < aStart)
            return std::int64_t(aStart) - bEnd;
        return 0;
    };
    const std::int64_t dx = gap(a.left(), a.right(), b.left(), b.right());
    const std::int64_t dy = gap(a.top(), a.bottom(), b.top(), b.bottom());
    // Squared in 64 bits, since a distance of 50000 twips already gives 2,500,000,000, more than
    // an int holds.
    return dx * dx + dy * dy;
}

std::int64_t overlap(const QRect& a, const QRect& b)
{
    const QRect common = a & b;
    return common.isEmpty() ? 0 : std::int64_t(common.width()) * common.height();
}

// Returns a reference into areas, so the list must outlive its use and must not be empty;
// placeWithinReach rules that out first.
const QRect& nearestArea(const QRect& strip, const QList<QRect>& areas)
{
    const QRect* best = &areas.front();
    std::int64_t bestOverlap = -1;
    std::int64_t bestGap = std::numeric_limits<std::int64_t>::max();
    for (const QRect& area : areas) {
        const std::int64_t common = overlap(strip, area);
        const std::int64_t gap = gapSquared(strip, area);
        // Overlap decides first; the gap only separates areas with equal overlap, above all those
        // the strip misses altogether. The starting overlap of -1 lets the first area in, and the
        // strict comparisons keep the earlier area on a full tie.
        if (common > bestOverlap || (common == bestOverlap && gap < bestGap)) {
            best = &area;
            bestOverlap = common;
            bestGap = gap;
        }
    }
    return *best;
}

// One axis: inside the area when the strip fits, else its far edge on the area's.
int clampAxis(int start, int length, int areaStart, int areaLength)
{
    const int last = areaStart + areaLength - length;
    // Must come before the clamp, which needs its lower bound not above its upper one. A strip of
    // 10560 in an area of 9000 from 0 gives last = -1560; in an area of 15600 last is 5040, and a
    // start of 9000 is drawn back to that.
    if (length >= areaLength)
        return last;
    return std::clamp(start, areaStart, last);
}

}  // namespace

bool stripWithinReach(const QPoint& topLeft, const QList<QRect>& areas)
{
    const QRect corner = kStripCornerTwips.translated(topLeft);
    const QRect send = kSendTileTwips.translated(topLeft);
    const QRect receive = kReceiveTileTwips.translated(topLeft);
    return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) {
        return holds(area, corner) && (holds(area, send) || holds(area, receive));
    });
}

QPoint placeWithinReach(const QPoint& topLeft, const QList<QRect>& areas)
{
    // A strip that sticks out of its area stays put while its corner and a tile show: with its top
    // at -2000 the corner still begins at 8395.
    if (areas.isEmpty() || stripWithinReach(topLeft, areas))
        return topLeft;
    const QRect strip = kStripTwips.translated(topLeft);
    const QRect& area = nearestArea(strip, areas);
    return QPoint(clampAxis(topLeft.x(), strip.width(), area.x(), area.width()),
                  clampAxis(topLeft.y(), strip.height(), area.y(), area.height()));
}

}  // namespace ui
