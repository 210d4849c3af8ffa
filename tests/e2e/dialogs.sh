#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings-and-details dialog and the version box, opened as a user opens
# them (right click on the strip's orange corner, then the menu item's access
# key), with their Japanese texts drawn in a real font. Each window's client
# area is compared with its reference picture by structure, so a font update
# passes and boxes instead of glyphs, missing texts or moved controls do not.
#
# Usage: dialogs.sh VELKARO [--update]   (--update rewrites the reference pictures)
set -euo pipefail
VELKARO=$1 UPDATE=${2:-}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
e2e_session --grey --timeout 100

# start_idle DIR: the program in DIR, its strip on screen with both bars at 0.
start_idle() {
    mkdir -p "$1"
    # At the screen's right edge, clear of where the window manager puts the dialogs.
    tl_config KB KB 14340 450 >"$1/config.ini"
    e2e_start_velkaro "$1"
    e2e_wait_strip 40 "$1/shot.ppm"
    e2e_wait_idle 20 "$1/shot.ppm" || tl_fail "the bars do not fall to 0"
}

# capture DIR ID NAME: the window's client area, once drawn (with the values
# the ticks wrote while it was hidden).
capture() {
    e2e_wait_drawn 15 "$2" "$1/$3.ppm" || tl_fail "\"$3\" is not drawn"
    e2e_alive
}

work=$E2E_WORK
start_idle "$work"
for window in "c 通信詳細 dialog" "v ﾊﾞｰｼﾞｮﾝ情報 version"; do
    set -- $window
    id=$(e2e_open_from_menu "$work/shot.ppm" "$1" "$2")
    capture "$work" "$id" "$3"
    if [ "$UPDATE" = --update ]; then
        convert "$work/$3.ppm" "$E2E_DIR/reference/$3.png"
        echo "updated: reference/$3.png"
    elif ! python3 "$E2E_DIR/compare.py" "$work/$3.ppm" "$E2E_DIR/reference/$3.png"; then
        convert "$work/$3.ppm" "${TMPDIR:-/tmp}/velkaro-$3-failed.png" 2>/dev/null || true
        tl_fail "\"$2\" does not match its reference picture (${TMPDIR:-/tmp}/velkaro-$3-failed.png)"
    fi
done
[ "$UPDATE" = --update ] && tl_pass "reference pictures updated"

# The same check must see boxes where no installed font has Japanese glyphs.
kill "$E2E_VELKARO_PID"
tl_wait_for 10 e2e_gone || tl_fail "velkaro does not end"
cat >"$XS_DIR/no-japanese.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><pattern><patelt name="lang"><string>ja</string></patelt></pattern></rejectfont></selectfont>
</fontconfig>
CONF
export FONTCONFIG_FILE="$XS_DIR/no-japanese.conf"
start_idle "$XS_DIR/no-japanese"
id=$(e2e_open_from_menu "$XS_DIR/no-japanese/shot.ppm" c 通信詳細)
capture "$XS_DIR/no-japanese" "$id" dialog
if out=$(python3 "$E2E_DIR/compare.py" "$XS_DIR/no-japanese/dialog.ppm" "$E2E_DIR/reference/dialog.png"); then
    tl_fail "the comparison passes without a Japanese font: $out"
fi
# compare.py names the glyphs drawn as boxes (四角).
echo "$out" | grep -q 四角 || tl_fail "no glyphs drawn as boxes found without a Japanese font: $out"
tl_pass "the dialog and the version box (and the check fails without a Japanese font)"
