#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip as a desktop meter under the window manager of $XS_WM (see
# xs_start): on a real X server, watching a link of its own network namespace
# with a steady stream (the send bar stands at full height).
#   desktops_x11.sh VELKARO XWINCHECK CASE
# CASE: workspaces  on every workspace the window manager switches to, shown
#                   as drawn; above an ordinary window raised later; a press
#                   on a bar activates it, as before; the dialog stays on
#                   its own workspace
#       compositor  under a compositing manager: the desktop shows through
#                   the cut pixels unchanged and around the strip (no
#                   shadow), and the kept pixels keep their colours also
#                   while another window has the focus (no dimming)
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") xwincheck=$(realpath "$2") case=$3

# shellcheck source=strip_pixels.sh
source "$(dirname "$0")/strip_pixels.sh"

tl_need_namespaces
xs_start --grey --timeout 100
# A compositor paints the desktop from the root's pixmap, not its colour.
"$xwincheck" background 808080 || tl_fail "cannot paint the desktop grey"
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
strip_x=600 strip_y=50
tl_config B B $((strip_x * 15)) $((strip_y * 15)) >config.ini

# A tick with the stream has been drawn: the send bar stands at full height.
send_bar_full() { [ "$("$xwincheck" pixel $((strip_x + 13)) $((strip_y + 25)))" = ff0000 ]; }
start_velkaro() {
    tl_spawn_linked "$velkaro"
    strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "no velkaro window appears"
    tl_wait_for 15 send_bar_full || tl_fail "the send bar does not rise with the stream"
}

# An ordinary window that takes the focus when clicked; sets other.
start_other() {
    xs_spawn xev -geometry "$1" -event button >/dev/null
    other=$(xs_wait_window 30 --name "Event Tester") || tl_fail "xev does not appear"
}

# The strip is drawn as it renders, the desktop grey through and around it.
# A tick may land between reading the shape and the screen: polled.
# shows_as_drawn [MARGIN]: also the MARGIN pixels around the strip.
shows_as_drawn() {
    "$xwincheck" compare "$strip" --in "$send_bar" --in "$send_tile" --in "$receive_tile" --in "$corner" \
        --out "$column_gap" ${1:+--around "$1"} >"$XS_DIR/compare.log" 2>&1
}

viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
active_window() { printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"; }
is_active() { [ "$(active_window)" = "$(printf '%d' "$1")" ]; }
# above A B: A stands above B in the window manager's stacking order.
above() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr ',' '\n' |
        awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
            '$1 == a { pa = NR } $1 == b { pb = NR } END { exit !(pa && pb && pa > pb) }'
}
click() {  # click WINDOW X Y, in the window's coordinates
    local wx wy
    read -r wx wy < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    xdotool mousemove --sync $((wx + $2)) $((wy + $3)) click 1
}

require_states() {
    local state
    state=$(xprop -id "$strip" _NET_WM_STATE)
    for wanted in "$@"; do
        grep -q "$wanted\b" <<<"$state" || tl_fail "no $wanted: $state"
    done
}

case_workspaces() {
    start_velkaro
    xprop -id "$strip" _NET_WM_DESKTOP | grep -q '= 4294967295$' ||
        tl_fail "not on every workspace: $(xprop -id "$strip" _NET_WM_DESKTOP)"
    local wanted=(_NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER)
    # openbox keeps "every workspace" in _NET_WM_DESKTOP alone and supports no STICKY state.
    xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_STICKY && wanted+=(_NET_WM_STATE_STICKY)
    require_states "${wanted[@]}"
    local count
    count=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.* = //')
    [ "${count:-0}" -ge 2 ] || tl_fail "fewer than 2 workspaces: $count"
    for desktop in $(seq 1 $((count - 1))) 0; do
        xs_set_desktop "$desktop" || tl_fail "no switch to workspace $desktop"
        viewable "$strip" || tl_fail "the meter is not viewable on workspace $desktop"
        tl_wait_for 15 shows_as_drawn || tl_fail "workspace $desktop: $(cat "$XS_DIR/compare.log")"
    done
    require_states "${wanted[@]}"

    # An ordinary window over part of the strip, raised and focused by a click.
    start_other 200x200+560+200
    click "$other" 100 150
    tl_wait_for 15 is_active "$other" || tl_fail "xev does not get the focus"
    tl_wait_for 15 above "$strip" "$other" || tl_fail "the meter is below an ordinary window"
    [ "$("$xwincheck" pixel $((strip_x + 13)) 300)" = ff0000 ] || tl_fail "the send bar does not show where the windows overlap"
    click "$strip" 13 100  # the send bar: topmost again and activated, as on a press before
    tl_wait_for 15 is_active "$strip" || tl_fail "a press on the bar does not activate the meter"

    # The dialog is an ordinary window: on the workspace it was opened on only.
    xs_open_menu $((strip_x + 67)) $((strip_y + 703)) velkaro || tl_fail "the menu does not open"
    xdotool key c  # 設定(&C)...
    local dialog
    dialog=$(xs_wait_window 30 --name '^通信詳細$') || tl_fail "the settings dialog does not appear"
    xprop -id "$dialog" _NET_WM_DESKTOP | grep -q '= 0$' ||
        tl_fail "the settings dialog is on the wrong workspace: $(xprop -id "$dialog" _NET_WM_DESKTOP)"
    xs_set_desktop 1 || tl_fail "no switch to workspace 1"
    tl_wait_for 15 eval '! viewable "$dialog"' || tl_fail "the settings dialog is viewable on another workspace too"
    viewable "$strip" || tl_fail "with the dialog opened, the meter is not viewable on workspace 1"
}

case_compositor() {
    start_other 200x200+100+100  # beside the strip, to take the focus from it
    start_velkaro
    click "$other" 100 150
    tl_wait_for 15 is_active "$other" || tl_fail "xev does not get the focus"
    # What compositors read, as the window carries it.
    xprop -id "$strip" _GTK_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0$' ||
        tl_fail "_GTK_FRAME_EXTENTS: $(xprop -id "$strip" _GTK_FRAME_EXTENTS)"
    xprop -id "$strip" _NET_WM_WINDOW_OPACITY | grep -q '= 4294967295$' ||
        tl_fail "_NET_WM_WINDOW_OPACITY: $(xprop -id "$strip" _NET_WM_WINDOW_OPACITY)"
    require_states _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER
    # picom fades a new window in: the picture settles within a second.
    if ! tl_wait_for 10 shows_as_drawn 24; then
        xs_screenshot "$XS_DIR/../desktops_x11_compositor.png" 2>/dev/null
        tl_fail "shadowed or dimmed pixels: $(cat "$XS_DIR/compare.log")"
    fi
    local bar tile
    bar=$("$xwincheck" pixel $((strip_x + 13)) $((strip_y + 300)))
    tile=$("$xwincheck" pixel $((strip_x + 2)) $((strip_y + 690)))
    [ "$bar" = ff0000 ] || tl_fail "wrong colour of the unfocused send bar: $bar"
    [ "$tile" = ffc0c0 ] || tl_fail "wrong colour of the unfocused send tile: $tile"
}

case "$case" in
    workspaces) case_workspaces ;;
    compositor) case_compositor ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac
tl_pass "desktops_x11 $case (${XS_WM:-openbox})"
