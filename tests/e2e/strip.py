#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the meter strip off a screenshot of the whole screen.

  strip.py locate SHOT            prints the strip's left and top in pixels; exit 1 when not seen
  strip.py bars SHOT              prints the receive and send bar heights in pixels
  strip.py appearance SHOT        checks what a grey desktop shows of an idle strip
  strip.py verdict UNIT SAMPLES   compares bar readings with the kernel's counters

The geometry is the strip's, in twips (15 per pixel): caption tiles at
y 10320, receive column 480..880 with its bar at 580..780, send column 0..400
with its bar at 100..300, bars standing on y 10000."""

import statistics
import sys

import e2e_image

TWIPS_PER_PIXEL = 15
STRIP_W, STRIP_H = 1020, 10560
GREY = (128, 128, 128)
RED, BLUE, ORANGE = (255, 0, 0), (0, 0, 255), (255, 128, 0)
PINK, CYAN = (255, 192, 192), (192, 255, 255)
UNIT_BYTES = {"B": 1, "KB": 1024, "MB": 1048576}


def px(twips):
    """Edge in pixels, rounded as the program rounds edges."""
    return int(twips / TWIPS_PER_PIXEL + 0.5)


def locate(img):
    """Top-left of the strip, from the send caption tile (left 0, top 10320)."""
    xs, ys = [], []
    for y in range(img.height):
        row = img.rgb[y * img.width * 3:(y + 1) * img.width * 3]
        start = row.find(bytes(PINK))
        while start != -1:
            if start % 3 == 0:
                xs.append(start // 3)
                ys.append(y)
                break
            start = row.find(bytes(PINK), start + 1)
    if not xs:
        return None
    return min(xs), min(ys) - px(10320)


def bar_height(img, origin, bar_left_twips, colour):
    """Pixels of the bar's colour in the middle column of the bar, above the value row."""
    left, top = origin
    x = left + px(bar_left_twips + 100)
    return sum(1 for y in range(max(0, top), min(img.height, top + px(10020)))
               if img.inside(x, y) and img.pixel(x, y) == colour)


def bars(img):
    origin = locate(img)
    if origin is None:
        return None
    return bar_height(img, origin, 580, BLUE), bar_height(img, origin, 100, RED)


def appearance_faults(img):
    """What an idle strip (both bars at 0) must look like on the grey desktop:
    no black pixel anywhere in it, the desktop showing through above the
    value rows and between the columns, the tiles and the orange corner there."""
    origin = locate(img)
    if origin is None:
        return ["帯が画面に見つかりません"]
    left, top = origin
    faults = []
    black = [(x - left, y - top) for y in range(top, top + px(STRIP_H)) for x in range(left, left + px(STRIP_W))
             if img.inside(x, y) and img.pixel(x, y) == (0, 0, 0)]
    if black:
        faults.append("黒い画素が %d 個残っています (最初: %s)" % (len(black), black[:5]))
    # Everything above the value rows is background once the bars are at 0.
    not_desktop = sum(1 for y in range(top, top + px(9900)) for x in range(left, left + px(STRIP_W))
                      if img.inside(x, y) and img.pixel(x, y) != GREY)
    if not_desktop:
        faults.append("バーの上に背景以外の画素が %d 個あります" % not_desktop)
    # Between the columns (400..480) and right of the receive column (880..1020)
    # is background too, down to where the tiles and the corner mark begin.
    for name, x0, x1 in (("列の間", 400, 480), ("受信列の右", 880, STRIP_W)):
        stray = sum(1 for y in range(top, top + px(10300)) for x in range(left + px(x0) + 1, left + px(x1) - 1)
                    if img.inside(x, y) and img.pixel(x, y) != GREY)
        if stray:
            faults.append("%sに背景以外の画素が %d 個あります" % (name, stray))
    checks = [("送信の札", 200, 10340, PINK), ("受信の札", 680, 10340, CYAN), ("橙の角", 1010, 10550, ORANGE)]
    for name, x_tw, y_tw, colour in checks:
        x, y = left + px(x_tw), top + px(y_tw)
        found = any(img.inside(x + dx, y + dy) and img.pixel(x + dx, y + dy) == colour
                    for dx in range(-3, 4) for dy in range(-3, 4))
        if not found:
            faults.append("%sの色が %s 付近にありません" % (name, (x - left, y - top)))
    return faults


def verdict(unit, lines, tolerance=0.05):
    """Samples are lines 'microseconds rx_bytes tx_bytes rx_px tx_px', about one a
    second. Each bar reading is compared with the kernel's bytes per second
    between the sample and the one before; the medians must agree within
    tolerance, or within one pixel (1.5 units) where a pixel is worth more."""
    rows = [tuple(float(v) for v in line.split()) for line in lines if line.strip()]
    if len(rows) < 11:
        return ["サンプルが %d 個しかありません (11 個以上必要)" % len(rows)]
    faults = []
    for name, counter, bar in (("受信", 1, 3), ("送信", 2, 4)):
        kernel = [(b[counter] - a[counter]) / ((b[0] - a[0]) / 1e6) / UNIT_BYTES[unit] for a, b in zip(rows, rows[1:])]
        shown = [b[bar] * TWIPS_PER_PIXEL / 10 for b in rows[1:]]
        k, s = statistics.median(kernel), statistics.median(shown)
        allowed = max(tolerance * k, TWIPS_PER_PIXEL / 10)
        print("%s: カーネル %.2f %s/秒, 表示 %.2f %s (差 %.2f, 許容 %.2f, %d 回)"
              % (name, k, unit, s, unit, s - k, allowed, len(kernel)))
        if k < 5:
            faults.append("%s: カーネルの計数がほぼ 0 です (送出が失敗しています)" % name)
        elif abs(s - k) > allowed:
            faults.append("%s: 表示 %.2f がカーネルの %.2f と合いません" % (name, s, k))
    return faults


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[1]
    if command == "verdict":
        with open(argv[3]) as f:
            faults = verdict(argv[2], f.readlines())
    else:
        img = e2e_image.load(argv[2])
        if command == "locate":
            origin = locate(img)
            if origin is None:
                return 1
            print(*origin)
            return 0
        if command == "bars":
            heights = bars(img)
            if heights is None:
                return 1
            print(*heights)
            return 0
        if command != "appearance":
            print(__doc__, file=sys.stderr)
            return 2
        faults = appearance_faults(img)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
