#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares a window's screenshot with its reference picture by structure.

  compare.py SHOT REFERENCE [--min-similarity S]

Passes when both have the same size, their structural similarity (mean SSIM)
is at least S, no region of them differs much (worst regional SSIM at least
R), and the screenshot has no glyph drawn as an empty box. Exit 0 pass, 1 fail."""

import argparse
import sys

import e2e_image

# Measured on the dialog: other hinting 0.92..0.97, Noto CJK instead of IPA
# 0.87, boxed glyphs 0.82, the layout 3 pixels off 0.74.
DEFAULT_MIN_SIMILARITY = 0.85
# Worst region: other hinting 0.76..0.92, Noto CJK 0.31, a missing button 0.20,
# a missing label 0.14.
DEFAULT_MIN_REGION = 0.25


def main():
    p = argparse.ArgumentParser()
    p.add_argument("shot")
    p.add_argument("reference")
    p.add_argument("--min-similarity", type=float, default=DEFAULT_MIN_SIMILARITY)
    p.add_argument("--min-region", type=float, default=DEFAULT_MIN_REGION)
    a = p.parse_args()
    shot, ref = e2e_image.load(a.shot), e2e_image.load(a.reference)
    faults = []
    if (shot.width, shot.height) != (ref.width, ref.height):
        faults.append("大きさが違います: %dx%d (参照 %dx%d)" % (shot.width, shot.height, ref.width, ref.height))
    else:
        score = e2e_image.structural_similarity(shot, ref)
        region = e2e_image.worst_region_similarity(shot, ref)
        print("構造の類似度: 平均 %.3f (下限 %.2f)、最も違う部分 %.3f (下限 %.2f)"
              % (score, a.min_similarity, region, a.min_region))
        if score < a.min_similarity:
            faults.append("参照画像との類似度 %.3f が下限 %.2f 未満です" % (score, a.min_similarity))
        if region < a.min_region:
            faults.append("参照画像と大きく違う部分があります (%.3f、下限 %.2f)" % (region, a.min_region))
    boxes = e2e_image.find_empty_boxes(shot)
    if boxes:
        faults.append("文字が四角で描かれています (%d 個、最初: %s)" % (len(boxes), boxes[:3]))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
