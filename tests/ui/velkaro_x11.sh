#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real velkaro on a real X server (Xvfb + openbox, grey root), watching a
# link of its own network namespace that carries a steady stream, with the
# units in bytes so the send bar stands at full height (999).
#   velkaro_x11.sh VELKARO XWINCHECK CASE
# CASE: shape      the X shape is the rendered strip; ABOVE and SKIP_TASKBAR
#       pointer    cut pixels pass clicks to the window below; a tile swallows
#                  a right click; a bar and the orange corner open the menu
#       drag-exit  a drag moves the real window; exit from the menu writes config.ini
#       idle       no traffic: both bars at height 0, so a click where a bar
#                  stood reaches the window below and only the corner opens the menu
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") xwincheck=$(realpath "$2") case=$3

# shellcheck source=strip_pixels.sh
source "$(dirname "$0")/strip_pixels.sh"

tl_need_namespaces
xs_start --grey --timeout 100
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
strip_x=600 strip_y=50
tl_config B B $((strip_x * 15)) $((strip_y * 15)) >config.ini

# The screen's colour at X, Y of the strip.
strip_pixel() {
    local sx sy
    read -r sx sy < <(position "$strip")
    "$xwincheck" pixel $((sx + $1)) $((sy + $2))
}
# A tick with the stream has been drawn: the send bar stands at full height.
send_bar_full() { [ "$(strip_pixel 13 25)" = ff0000 ]; }
# A tick without traffic has been drawn: where both bars stand before the
# first tick (rows 656-665), the grey desktop shows.
bars_down() { [ "$(strip_pixel 13 660)" = 808080 ] && [ "$(strip_pixel 45 660)" = 808080 ]; }

start_velkaro() {
    tl_spawn_linked "$velkaro"
    velkaro_pid=$XS_LAST_PID
    strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "velkaro maps no window"
    if [ "${TL_STREAM:-}" = off ]; then
        tl_wait_for 15 bars_down || tl_fail "the bars do not fall to 0 without traffic"
    else
        tl_wait_for 15 send_bar_full || tl_fail "the send bar does not rise with the stream: $(strip_pixel 13 25)"
    fi
}

visible_windows() { xdotool search --onlyvisible --classname velkaro 2>/dev/null | wc -l; }
menu_open() { [ "$(visible_windows)" -ge 2 ]; }
menu_closed() { [ "$(visible_windows)" -eq 1 ]; }

# position WINDOW: "x y" of its top-left corner on the screen.
position() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'
}

# strip_at X Y: the strip stands there now (read afresh on every call, so a wait can poll it).
strip_at() {
    [ "$(position "$strip")" = "$1 $2" ]
}

click() {  # click BUTTON X Y, in the strip's coordinates
    read -r sx sy < <(position "$strip")
    xdotool mousemove --sync $((sx + $2)) $((sy + $3)) click "$1"
}

case_shape() {
    start_velkaro
    local state
    state=$(xprop -id "$strip" _NET_WM_STATE)
    for wanted in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
        grep -q "$wanted" <<<"$state" || tl_fail "no $wanted: $state"
    done
    [ "$(position "$strip")" = "$strip_x $strip_y" ] || tl_fail "wrong position: $(position "$strip")"
    # Each tick sets the shape first and then repaints: a read can fall
    # between the two, so the compare waits for a tick's picture to be whole.
    tl_wait_for 10 "$xwincheck" compare "$strip" --in "$send_bar" --in "$send_tile" --in "$receive_tile" \
        --in "$corner" --out "$column_gap" --out "$right_edge" && return 0
    "$xwincheck" compare "$strip" --in "$send_bar" --in "$send_tile" --in "$receive_tile" \
        --in "$corner" --out "$column_gap" --out "$right_edge"
    xs_screenshot "$XS_DIR/../velkaro_x11_shape.png" 2>/dev/null
    tl_fail "the X shape does not match what is drawn"
}

case_pointer() {
    # The catcher: xev's window, placed under the whole strip.
    xs_spawn xev -geometry 300x700+450+20 -event button >"$XS_DIR/xev.log"
    xev_pid=$XS_LAST_PID
    xs_wait_window 30 --name "Event Tester" >/dev/null || tl_fail "xev does not show"
    start_velkaro
    catches() { grep -c ButtonPress "$XS_DIR/xev.log"; }

    click 1 45 300  # black background between the columns
    tl_wait_for 10 grep -q ButtonPress "$XS_DIR/xev.log" || tl_fail "a click on a black pixel does not reach the window below"
    menu_closed || tl_fail "the menu is open"

    click 3 13 693  # the send tile: the label keeps the press
    sleep 1  # a check that nothing happens: a second, as long as a user waits for a menu
    menu_closed || tl_fail "a right click on the tile opened the menu"
    [ "$(catches)" -eq 1 ] || tl_fail "a click on the tile reached the window below"

    click 3 13 300  # the send bar
    tl_wait_for 10 menu_open || tl_fail "a right click on the bar does not open the menu"
    xdotool key Escape
    tl_wait_for 10 menu_closed || tl_fail "the menu does not close"

    click 3 67 703  # the orange corner
    tl_wait_for 10 menu_open || tl_fail "a right click on the orange corner does not open the menu"
    xdotool key Escape
    [ "$(catches)" -eq 1 ] || tl_fail "a click on the strip reached the window below"
    kill "$xev_pid" 2>/dev/null
}

case_idle() {
    TL_STREAM=off start_velkaro
    "$xwincheck" compare "$strip" --in "$send_tile" --in "$receive_tile" --in "$corner" \
        --out "0,0,26,660" --out "32,0,27,660" || tl_fail "the X shape does not match what is drawn"
    # The catcher comes after the check, which needs the grey root behind the strip.
    xs_spawn xev -geometry 300x700+450+20 -event button >"$XS_DIR/xev.log"
    xs_wait_window 30 --name "Event Tester" >/dev/null || tl_fail "xev does not show"

    click 3 13 662  # where the send bar stood before the first tick
    tl_wait_for 10 grep -q ButtonPress "$XS_DIR/xev.log" || tl_fail "a click where a bar of height 0 stands does not reach the window below"
    menu_closed || tl_fail "a click where a bar of height 0 stands opened the menu"
    click 3 67 703
    tl_wait_for 10 menu_open || tl_fail "a right click on the orange corner does not open the menu"
    xdotool key Escape
}

# drag X Y DX DY: a left-button drag from X, Y (strip coordinates) in five steps.
drag() {
    local step
    xdotool mousemove --sync $((sx + $1)) $((sy + $2)) mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove --sync $((sx + $1 + step * $3 / 5)) $((sy + $2 + step * $4 / 5))
    done
    xdotool mouseup 1
}

case_drag_exit() {
    start_velkaro
    read -r sx sy < <(position "$strip")
    drag 13 693 -100 -30  # on the send tile: the label keeps the press, nothing moves
    sleep 1  # a check that nothing happens: a second, as long as a user waits for a move
    [ "$(position "$strip")" = "$strip_x $strip_y" ] || tl_fail "a drag on the tile moved it: $(position "$strip")"
    drag 13 300 -100 -30  # on the send bar, as a hand would: 100 left, 30 up
    tl_wait_for 10 strip_at $((strip_x - 100)) $((strip_y - 30)) ||
        tl_fail "wrong position after the drag: $(position "$strip")"

    click 3 67 703
    tl_wait_for 10 menu_open || tl_fail "the menu does not open"
    xdotool key x  # 終了(&X)
    tl_wait_exit 10 "$velkaro_pid" || tl_fail "the exit item does not end the program"
    wait "$velkaro_pid" || tl_fail "the exit status is not 0"
    tl_config B B $(((strip_x - 100) * 15)) $(((strip_y - 30) * 15)) >expected.ini
    cmp config.ini expected.ini || tl_fail "config.ini differs: $(od -c config.ini | head -5)"
}

case "$case" in
    shape) case_shape ;;
    pointer) case_pointer ;;
    drag-exit) case_drag_exit ;;
    idle) case_idle ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac
tl_pass "velkaro_x11 $case"
