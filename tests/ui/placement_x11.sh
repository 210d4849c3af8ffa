#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the strip stands at start-up on a real X server (Xvfb + openbox), and
# the version box coming back after the user minimised it.
#   placement_x11.sh VELKARO CASE
# CASE: off-screen  WindowX=300000 and a place below the screen: the strip
#                   comes back whole on the screen; the file keeps its value
#                   until exit, which saves where the strip stands
#       origin      WindowX=0, WindowY=0 keeps the strip at 0,0 and exit saves 0,0
#       panel       no file, a 44-pixel panel at the bottom: the default place
#                   stands on the work area, clear of the panel
#       version     the version box, minimised, comes back from the menu
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") case=$2
export TL_STREAM=off

tl_need_namespaces

# position WINDOW: "x y" of its top-left corner on the screen.
position() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'
}

# start_session WIDTHxHEIGHT: a session of that size and a folder for the program.
# (xdotool's --sync waits for a move that never comes when the pointer is there
# already: the corner clicks go without it.)
start_session() {
    xs_start --size "$1" --timeout 100
    mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
}
start_velkaro() {
    tl_spawn_linked "$velkaro"
    velkaro_pid=$XS_LAST_PID
    strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "no velkaro window appears"
}
write_config() { tl_config KB KB "$1" "$2" >config.ini; }

# open_version_box: a right press on the strip's orange corner, then V.
open_version_box() {
    local sx sy
    read -r sx sy < <(position "$strip")
    xs_open_menu $((sx + 66)) $((sy + 702)) velkaro || tl_fail "the menu does not open"
    xdotool key v
    box=$(xs_wait_window 30 --name '^ﾊﾞｰｼﾞｮﾝ情報$') || tl_fail "the version box does not open"
}

# exit_saves X Y: 終了 from the menu writes the strip's place X, Y (pixels).
exit_saves() {
    local sx sy
    read -r sx sy < <(position "$strip")
    xs_open_menu $((sx + 66)) $((sy + 702)) velkaro || tl_fail "the menu does not open"
    xdotool key x
    tl_wait_exit 10 "$velkaro_pid" || tl_fail "the exit command does not end the program"
    tl_config KB KB $(($1 * 15)) $(($2 * 15)) >expected.ini
    cmp config.ini expected.ini || tl_fail "config.ini differs: $(tr '\r\n' '  ' <config.ini)"
}

strip_at() { [ "$(position "$strip")" = "$1 $2" ]; }

case_off_screen() {
    start_session 1024x768
    local saved where
    for saved in "300000 0 956 0" "1500 30000 100 64" "-300000 -300000 0 0"; do
        set -- $saved
        write_config "$1" "$2"
        cp config.ini before.ini
        start_velkaro
        tl_wait_for 15 strip_at "$3" "$4" || tl_fail "WindowX=$1 WindowY=$2: the strip stands at $(position "$strip") ($3 $4 expected)"
        cmp config.ini before.ini || tl_fail "the start-up rewrote config.ini"
        where="$3 $4"
        exit_saves $where
    done
}

case_origin() {
    start_session 1024x768
    write_config 0 0
    start_velkaro
    tl_wait_for 15 strip_at 0 0 || tl_fail "WindowX=0 WindowY=0: the strip stands at $(position "$strip")"
    xprop -id "$strip" WM_NORMAL_HINTS | grep -q 'user specified location: 0, 0' ||
        tl_fail "the place 0,0 is not asked for: $(xprop -id "$strip" WM_NORMAL_HINTS)"
    exit_saves 0 0
}

# The panel: a window that reserves the screen's bottom 44 pixels, as a
# desktop's panel does (_NET_WM_STRUT_PARTIAL), which openbox takes off the
# work area.
work_area_height() { xprop -root _NET_WORKAREA | awk -F'[=,]' '{ print $5 + 0 }'; }
case_panel() {
    start_session 1280x1024
    xs_spawn xev -geometry 1280x44+0+980 -event property >/dev/null
    local panel
    panel=$(xs_wait_window 30 --name "Event Tester") || tl_fail "the xev standing in for a panel does not appear"
    xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL 0,0,0,44,0,0,0,0,0,0,0,1279
    tl_wait_for 15 eval '[ "$(work_area_height)" = 980 ]' || tl_fail "the work area does not shrink: $(xprop -root _NET_WORKAREA)"
    start_velkaro
    # 30 twips (2 pixels) from the work area's right edge, 375 twips (25 pixels) above its bottom.
    tl_wait_for 15 strip_at 1210 251 || tl_fail "wrong default place: $(position "$strip") (1210 251 expected)"
    [ -e config.ini ] && tl_fail "the start-up wrote config.ini"
    return 0
}

wm_state() { xprop -id "$box" WM_STATE | awk '/window state:/ { print $3 }'; }
case_version() {
    start_session 1024x768
    write_config 9000 450
    start_velkaro
    # openbox may still be placing it: the menu is opened where it stands then.
    tl_wait_for 15 strip_at 600 30 || tl_fail "WindowX=9000 WindowY=450: the strip stands at $(position "$strip")"
    open_version_box
    tl_wait_for 15 eval '[ "$(wm_state)" = Normal ]' || tl_fail "the version box is not shown: $(wm_state)"
    xdotool windowminimize "$box"
    tl_wait_for 15 eval '[ "$(wm_state)" = Iconic ]' || tl_fail "cannot minimise: $(wm_state)"
    open_version_box
    tl_wait_for 15 eval '[ "$(wm_state)" = Normal ]' || tl_fail "the minimised version box does not come back: $(wm_state)"
    xwininfo -id "$box" | grep -q IsViewable || tl_fail "the version box is not viewable"
    tl_wait_for 15 eval '[ "$(xdotool getactivewindow)" = "$box" ]' ||
        tl_fail "the version box is not activated ($(xdotool getactivewindow), $box)"
}

case "$case" in
    off-screen) case_off_screen ;;
    origin) case_origin ;;
    panel) case_panel ;;
    version) case_version ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac
tl_pass "placement_x11 $case"
