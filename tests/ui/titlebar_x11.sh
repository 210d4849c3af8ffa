#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the dialog and the version box ask of the window manager, on a real X
# server (Xvfb + openbox): both fixed in size; the dialog with a minimise and
# a close button, the version box with a close button only; neither can be
# maximised. openbox still draws a maximise button beside an enabled minimise
# one (greyed out, as its title layout keeps its place); what counts is that
# it grants no maximise action.
#   titlebar_x11.sh VELKARO
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1")
export TL_STREAM=off

tl_need_namespaces
xs_start --size 1280x1024
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
# A unit that is no item stops the start-up, which then shows the dialog.
tl_config KB GB 1500 1500 >config.ini
tl_spawn_linked "$velkaro"

# _MOTIF_WM_HINTS: flags, functions, decorations (hexadecimal in xprop).
motif_field() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //' | cut -d, -f"$2" | tr -d ' '; }
has_bit() { (($(motif_field "$1" "$2") & $3)); }
allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$2\b"; }
fixed_size() {
    local hints
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    grep -q "minimum size: $2 by $3" <<<"$hints" && grep -q "maximum size: $2 by $3" <<<"$hints"
}
# Functions 0x8 minimise, 0x10 maximise, 0x20 close; decorations 0x20 minimise, 0x40 maximise.
check_title_bar() {
    local id=$1 name=$2 minimise=$3
    has_bit "$id" 2 0x10 && tl_fail "$name: _MOTIF_WM_HINTS asks for the maximise function"
    has_bit "$id" 3 0x40 && tl_fail "$name: _MOTIF_WM_HINTS asks for a maximise button"
    has_bit "$id" 2 0x20 || tl_fail "$name: _MOTIF_WM_HINTS lacks the close function"
    if [ "$minimise" = yes ]; then
        has_bit "$id" 2 0x8 && has_bit "$id" 3 0x20 || tl_fail "$name: no minimise button"
    else
        has_bit "$id" 2 0x8 || has_bit "$id" 3 0x20 && tl_fail "$name: asks for a minimise button"
    fi
    tl_wait_for 15 allowed "$id" CLOSE || tl_fail "$name: the window manager grants no close action"
    allowed "$id" MAXIMIZE_HORZ || allowed "$id" MAXIMIZE_VERT &&
        tl_fail "$name: the window manager grants maximising"
    allowed "$id" RESIZE && tl_fail "$name: the window manager grants resizing"
}

dialog=$(xs_wait_window 30 --name '^通信詳細$') || tl_fail "the settings dialog does not show"
fixed_size "$dialog" 468 438 || tl_fail "the settings dialog is not fixed at 468 x 438"
check_title_bar "$dialog" "settings dialog" yes
echo "dialog: minimise and close, fixed 468x438, no maximise"

# The strip stands at 100, 100: a right press on its orange corner opens the
# menu, whose access key V opens the version box.
xs_wait_window 30 --classname velkaro >/dev/null || tl_fail "the meter does not show"
xs_open_menu 167 803 velkaro || tl_fail "the menu does not open"
xdotool key v
box=$(xs_wait_window 30 --name '^ﾊﾞｰｼﾞｮﾝ情報$') || tl_fail "the version box does not show"
fixed_size "$box" 354 103 || tl_fail "the version box is not fixed at 354 x 103"
check_title_bar "$box" "version box" no
echo "version box: close only, fixed 354x103, no maximise"
echo "2 passed, 0 failed"
