#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads what the robustness checks need off a screenshot of the meter strip.

  strip_read.py values SHOT OUT    saves the pixels of both value labels to OUT
  strip_read.py same SHOT REF      exit 0 when both value labels look as in REF
  strip_read.py corner SHOT        prints the screen x y of a pixel of the orange
                                   corner mark (presses there reach the strip)

The value texts are compared with a picture of the same strip taken while both
showed "0.00", so no glyph is ever guessed at."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_image  # noqa: E402
import strip  # noqa: E402

ORANGE = (255, 128, 0)
# Label2 (send) spans 0..400 and Label1 (receive) 480..880 at 10020..10185.
VALUE_ROWS = (10020, 10185)
VALUE_COLUMNS = ((0, 400), (480, 880))


def value_pixels(img):
    origin = strip.locate(img)
    if origin is None:
        raise SystemExit("strip_read: the strip is not on the screen")
    left, top = origin
    out = bytearray()
    for y in range(top + strip.px(VALUE_ROWS[0]), top + strip.px(VALUE_ROWS[1])):
        for x0, x1 in VALUE_COLUMNS:
            for x in range(left + strip.px(x0), left + strip.px(x1)):
                out += bytes(img.pixel(x, y)) if img.inside(x, y) else b"\0\0\0"
    return bytes(out)


def corner(img):
    origin = strip.locate(img)
    if origin is None:
        return None
    left, top = origin
    right, bottom = left + strip.px(strip.STRIP_W), top + strip.px(strip.STRIP_H)
    for y in range(bottom - 1, bottom - 12, -1):
        for x in range(right - 1, right - 12, -1):
            if img.inside(x, y) and img.pixel(x, y) == ORANGE:
                return x, y
    return None


def main(argv):
    if len(argv) < 3 or argv[1] not in ("values", "same", "corner"):
        print(__doc__, file=sys.stderr)
        return 2
    img = e2e_image.load(argv[2])
    if argv[1] == "values":
        with open(argv[3], "wb") as f:
            f.write(value_pixels(img))
        return 0
    if argv[1] == "same":
        with open(argv[3], "rb") as f:
            return 0 if value_pixels(img) == f.read() else 1
    place = corner(img)
    if place is None:
        return 1
    print(*place)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
