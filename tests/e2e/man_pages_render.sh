#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every manual page, English and Japanese, renders as man renders it for a
# terminal of 80 and of 100 columns without a single troff warning (a
# Japanese line troff cannot break or adjust prints "cannot adjust line").
# Usage: man_pages_render.sh SOURCE_PACKAGING_DIR
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
pages=$1/man
command -v man >/dev/null || tl_skip "no man (package man-db)"
command -v groff >/dev/null || tl_skip "no groff (package groff-base)"
checked=0
for page in "$pages"/*.1 "$pages"/ja/*.1; do
    for width in 80 100; do
        out=$(MANWIDTH=$width man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
            tl_fail "man cannot render $page at $width columns: $out"
        [ -z "$out" ] || tl_fail "$page at $width columns: $out"
        # The same through groff with every warning on, as lintian reads a page.
        out=$(preconv "$page" | groff -ww -mandoc -Tutf8 -rLL=${width}n -z 2>&1)
        [ -z "$out" ] || tl_fail "$page at $width columns (groff -ww): $out"
    done
    checked=$((checked + 1))
done
[ "$checked" -ge 4 ] || tl_fail "only $checked manual pages found in $pages"
tl_pass "$checked manual pages render without warnings at 80 and 100 columns"
