#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the meter strip off a compositor's screenshot, in the output's own
pixels at a scale (device pixels per logical pixel):

  layer_shot.py locate SHOT SCALE          prints the strip's left and top in logical pixels
  layer_shot.py through SHOT SCALE R G B   checks that the colour R G B shows
                                           through the idle strip as the grey desktop would

Both read the strip as tests/e2e/strip.py does, on the screenshot scaled back
to logical pixels (each logical pixel's top-left device pixel)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "e2e"))

import e2e_image  # noqa: E402
import strip  # noqa: E402


def logical(img, scale):
    if scale == 1:
        return img
    w, h = img.width // scale, img.height // scale
    rows = []
    for y in range(h):
        row = img.rgb[(y * scale) * img.width * 3:(y * scale + 1) * img.width * 3]
        rows.append(b"".join(row[x * scale * 3:x * scale * 3 + 3] for x in range(w)))
    return e2e_image.Image(w, h, b"".join(rows))


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    img = logical(e2e_image.load(argv[2]), int(argv[3]))
    if argv[1] == "locate":
        origin = strip.locate(img)
        if origin is None:
            return 1
        print(*origin)
        return 0
    if argv[1] == "through" and len(argv) == 7:
        strip.GREY = tuple(int(v) for v in argv[4:7])
        faults = strip.appearance_faults(img)
        for fault in faults:
            print("FAIL:", fault)
        return 1 if faults else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
