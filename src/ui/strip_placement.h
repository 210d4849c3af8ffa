// SPDX-License-Identifier: GPL-3.0-or-later
// Where the meter strip may stand at start-up. A saved place can lie off every
// screen (a monitor unplugged, a resolution lowered, a hand-edited file), and a
// strip without a frame, title or taskbar entry cannot be fetched back by the
// user. So start-up keeps it where the user can reach it: its orange corner
// (which takes the mouse even when both bars are at 0) and one caption tile,
// both whole inside one screen's work area.
//
// Plain geometry: every rectangle and point is in twips of the desktop (or of
// the strip, for its parts); no widget is touched.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace ui {

// The strip and its parts that must stay in reach, twips of the strip. The
// corner is the part of the orange diagonal inside the window.
inline constexpr QRect kStripTwips{0, 0, 1020, 10560};
inline constexpr QRect kStripCornerTwips{855, 10395, 165, 165};
inline constexpr QRect kSendTileTwips{0, 10320, 400, 165};
inline constexpr QRect kReceiveTileTwips{480, 10320, 400, 165};

// True when one of the areas holds the whole corner and one whole caption
// tile of a strip whose top-left corner is at topLeft.
bool stripWithinReach(const QPoint& topLeft, const QList<QRect>& areas);

// topLeft itself when the strip is within reach there, or when there are no
// areas. Otherwise the place nearest to topLeft where the strip is whole in
// the area nearest to it (the one it overlaps most, or else the closest one).
// An area narrower or lower than the strip gets the strip's right or bottom
// edge on its own, so that the corner and the tiles show.
QPoint placeWithinReach(const QPoint& topLeft, const QList<QRect>& areas);

}  // namespace ui
