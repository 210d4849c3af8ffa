# SPDX-License-Identifier: GPL-3.0-or-later
"""Images for the end-to-end checks: reading screenshots, comparing by structure,
finding glyphs drawn as empty boxes. Standard library only; other formats go
through ImageMagick's convert to PPM."""

import subprocess
import zlib
import struct


class Image:
    """An 8-bit RGB raster, rows top to bottom."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("raster size does not match %dx%d" % (width, height))
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def crop(self, x, y, w, h):
        if x < 0 or y < 0 or x + w > self.width or y + h > self.height:
            raise ValueError("crop %d,%d %dx%d outside %dx%d" % (x, y, w, h, self.width, self.height))
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Image(w, h, b"".join(rows))

    def gray(self):
        """Luma per pixel (0..255 floats), row-major."""
        c = self.rgb
        return [0.299 * c[i] + 0.587 * c[i + 1] + 0.114 * c[i + 2] for i in range(0, len(c), 3)]

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3] for r in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                    + chunk(b"IEND", b""))


def parse_ppm(data):
    """A binary PPM (P6), 8 or 16 bits per sample. Raises ValueError on anything else."""
    fields, pos = [], 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6":
        raise ValueError("not a binary PPM")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    body = data[pos + 1:]
    if maxval < 256:
        return Image(width, height, body[:width * height * 3])
    # 16-bit samples, big-endian: keep the high byte (ImageMagick scales by 257).
    return Image(width, height, body[0:width * height * 6:2])


def load(path):
    """Any image ImageMagick reads (PNG, PPM, XWD), as 8-bit RGB."""
    if path.endswith(".ppm"):
        with open(path, "rb") as f:
            return parse_ppm(f.read())
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True, timeout=60)
    return parse_ppm(out.stdout)


def _downscale(values, width, height, factor):
    w, h = width // factor, height // factor
    out = []
    for by in range(h):
        for bx in range(w):
            total = 0.0
            for y in range(by * factor, by * factor + factor):
                row = y * width
                total += sum(values[row + bx * factor:row + bx * factor + factor])
            out.append(total / (factor * factor))
    return out, w, h


def _ssim_windows(a, b, factor, window):
    """SSIM of each window x window square (half overlap) of the two images'
    luma after a box downscale by factor."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("sizes differ: %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    ga, w, h = _downscale(a.gray(), a.width, a.height, factor)
    gb, _, _ = _downscale(b.gray(), b.width, b.height, factor)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    n = window * window
    step = max(1, window // 2)
    scores = []
    for y0 in range(0, h - window + 1, step):
        for x0 in range(0, w - window + 1, step):
            xs = [ga[(y0 + y) * w + x0 + x] for y in range(window) for x in range(window)]
            ys = [gb[(y0 + y) * w + x0 + x] for y in range(window) for x in range(window)]
            mx, my = sum(xs) / n, sum(ys) / n
            vx = sum((v - mx) ** 2 for v in xs) / n
            vy = sum((v - my) ** 2 for v in ys) / n
            cov = sum((p - mx) * (q - my) for p, q in zip(xs, ys)) / n
            scores.append(((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2)))
    return scores


def structural_similarity(a, b):
    """Mean SSIM over 16-pixel squares at half size: 1.0 for identical
    pictures; other hinting or a font update stays above 0.9, a swap to
    another font family near 0.87, glyphs drawn as boxes or a layout moved by
    a few pixels fall below 0.85."""
    scores = _ssim_windows(a, b, 2, 8)
    return sum(scores) / len(scores)


def worst_region_similarity(a, b):
    """Lowest SSIM of the 48-pixel regions at an eighth of the size: a control
    or a label that is missing or moved shows here even when the mean hardly
    moves (a missing button about 0.2; font updates stay above 0.7)."""
    return min(_ssim_windows(a, b, 8, 6))


def find_empty_boxes(img, threshold=200, min_w=5, min_h=8, max_size=30):
    """Glyph-sized hollow rectangles, at least as tall as wide: the box a font
    draws for a character it lacks. Boxes of neighbouring characters may touch.
    Returns their bounding boxes (x, y, w, h). Closed outlines of the program's
    own texts (the 口 in 言) are wider than tall at these sizes, and controls
    are larger, so neither counts."""
    w, h = img.width, img.height
    g = img.gray()
    dark = [v < threshold for v in g]

    def run(x, y, dx, dy, limit):
        n = 0
        while n < limit and 0 <= x < w and 0 <= y < h and dark[y * w + x]:
            x, y, n = x + dx, y + dy, n + 1
        return n

    boxes = []
    for y in range(h - min_h):
        for x in range(w - min_w):
            p = y * w + x
            if not (dark[p] and dark[p + 1] and dark[p + w]) or dark[p + w + 1]:
                continue
            across, down = run(x, y, 1, 0, max_size), run(x, y, 0, 1, max_size)
            found = None
            for bw in range(min_w, across + 1):
                if run(x + bw - 1, y, 0, 1, max_size) < min_h:
                    continue
                for bh in range(max(min_h, bw), down + 1):
                    if run(x, y + bh - 1, 1, 0, bw) < bw or run(x + bw - 1, y, 0, 1, bh) < bh:
                        continue
                    if not any(any(dark[(y + r) * w + x + 1:(y + r) * w + x + bw - 1]) for r in range(1, bh - 1)):
                        found = (x, y, bw, bh)
                        break
                if found:
                    break
            if found:
                boxes.append(found)
    return boxes
