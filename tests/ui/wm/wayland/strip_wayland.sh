#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's strip on a real compositor that offers the layer shell
# (sway headless, XWayland on), one case a run:
#   place       the saved place; the desktop shows through every keyed pixel
#   default     no config.ini: the default place, at the output's bottom right
#   beneath     a window of another program under the strip shows through it,
#               and the strip stays above that window when it is focused
#   click-through  a click on a keyed pixel of the strip, where a tick has
#               redrawn it, reaches the window beneath
#   workspace   on workspace 2 the strip is still there
#   menu-exit   a right press on the corner opens the menu, 終了 ends the
#               program and saves the place
#   drag-exit   a drag of (-100, -50) moves the strip by that; exit saves it
#   off-output  a place off the output comes back whole
#   output-shrinks  the output the strip stands on shrinks under it: the
#               strip comes back whole on it
#   instance    a second start, on X11 or Wayland, ends; one strip stays
#   silent-compositor  WAYLAND_DISPLAY names a socket that accepts and never
#               answers: the meter starts all the same, in a moment, on XWayland
#   compositor-gone  the compositor ends: so does the program, status 1,
#               config.ini as it was
#   scale2      the output at scale 2: the strip at its place, in the
#               output's own pixels
# Usage: strip_wayland.sh VELKARO VIRTUAL_POINTER CASE
set -uo pipefail
# shellcheck source=../../../support/testlib.sh
source "$(dirname "$0")/../../../support/testlib.sh"
VELKARO=$(realpath "$1") WS_VIRTUAL_POINTER=$(realpath "$2") CASE=$3
tl_enter_namespaces "$@"
tl_make_link || tl_fail "cannot make the link"

SHOT_PY=$TL_TOP/tests/ui/wm/wayland/layer_shot.py
GREEN="0 160 0"   # the window beneath: a colour the strip does not use

scale=1
size=1280x800
[ "$CASE" = scale2 ] && scale=2 size=2560x1600
ws_start --scale "$scale" --size "$size"
WORK=$WS_DIR/work
mkdir -p "$WORK"

# start_velkaro [ENV-OPTIONS...]: the program in WORK, on the session's displays.
start_velkaro() {
    ws_spawn env -C "$WORK" "$@" LANG=C.UTF-8 LC_ALL=C.UTF-8 "$VELKARO" >>"$WORK/velkaro.log" 2>&1
    VELKARO_PID=$WS_LAST_PID
}

velkaro_alive() { kill -0 "$VELKARO_PID" 2>/dev/null || { cat "$WORK/velkaro.log" >&2; tl_fail "the program ended"; }; }

# located X Y: the strip shows with its top-left corner at X, Y (logical pixels).
shot() { ws_shot "$WORK/shot.ppm" && python3 "$SHOT_PY" locate "$WORK/shot.ppm" "$scale"; }
located() { [ "$(shot 2>/dev/null)" = "$1 $2" ]; }
wait_located() {
    tl_within_ms 30000 located "$1" "$2" || { velkaro_alive; tl_fail "the strip is not at $1,$2 (seen: $(shot))"; }
}
# through R G B: what lies beneath shows through every keyed pixel, and no black is left.
through() { ws_shot "$WORK/shot.ppm" && python3 "$SHOT_PY" through "$WORK/shot.ppm" "$scale" "$@"; }
wait_through() { tl_within_ms 30000 through "$@" || { through "$@"; tl_fail "the strip's keyed pixels do not show what lies beneath"; }; }

# A window of another program, all green, floating over the strip's place.
green_window() {
    ws_msg 'for_window [title="^beneath$"] floating enable' >/dev/null
    ws_spawn display -title beneath -size 300x760 xc:"rgb(${GREEN// /,})"
    tl_wait_for 30 green_shown || tl_fail "the window beneath does not show"
    # sway centres a new floating window: it is moved once it shows.
    ws_msg '[title="^beneath$"] move position 100 20' >/dev/null
    tl_wait_for 30 green_placed || tl_fail "the window beneath does not move to 100,20"
}
# window_state NAME: "X Y FOCUSED" of sway's window of that title.
window_state() {
    ws_msg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1]:
        print(node["rect"]["x"], node["rect"]["y"], str(node["focused"]).lower()); sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin)); sys.exit(1)' "$1"
}
green_shown() { window_state beneath; }
green_placed() { [ "$(window_state beneath | cut -d" " -f1-2)" = "100 20" ]; }
green_focused() { [ "$(window_state beneath | cut -d" " -f3)" = true ]; }
front_focused() { [ "$(window_state front | cut -d" " -f3)" = true ]; }
front_unfocused() { [ "$(window_state front | cut -d" " -f3)" = false ]; }

# The strip's place in the file the program saved, in logical pixels.
saved_place() { tr -d '\r' <"$WORK/config.ini" | awk -F= '/^WindowX=/ { x = $2 } /^WindowY=/ { y = $2 } END { printf "%d %d\n", x / 15, y / 15 }'; }

# The menu: a right press and release on the orange corner of the strip at X, Y.
open_menu() {
    local x=$(( $1 + 66 )) y=$(( $2 + 702 ))
    ws_pointer "move $x $y" "press right" "release right"
    tl_wait_for 30 menu_shown || tl_fail "no menu after a right click on the corner"
}
menu_geometry() { ws_user xdotool search --onlyvisible --class velkaro getwindowgeometry --shell 2>/dev/null | tr '\n' ' '; }
menu_shown() { [ -n "$(menu_geometry)" ]; }
# 終了 is the menu's last item: a left click on it.
choose_exit() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(menu_geometry | sed 's/ /; /g')"
    ws_pointer "move $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 8 ))" "press left" "release left"
}
wait_ended() { tl_wait_exit 30 "$VELKARO_PID" || tl_fail "the program does not end"; }

case $CASE in
    place | scale2)
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 200 50
        [ "$CASE" = place ] && wait_through 128 128 128
        tl_pass "the strip stands at its saved place, cut out"
        ;;
    default)
        start_velkaro
        # 30 twips left of the right edge, 375 above the bottom: 1280 - 70, 800 - 729.
        wait_located 1210 71
        tl_pass "without a file the strip stands at the output's bottom right"
        ;;
    beneath)
        green_window
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 200 50
        wait_through $GREEN
        # (A click would open ImageMagick's command window: sway focuses it.)
        ws_msg '[title="^beneath$"] focus' >/dev/null
        tl_wait_for 30 green_focused || tl_fail "the window beneath does not take the focus"
        wait_through $GREEN
        tl_pass "what lies beneath shows through, and the strip stays above it when focused"
        ;;
    click-through)
        green_window
        ws_msg 'for_window [title="^front$"] floating enable' >/dev/null
        ws_spawn display -title front -size 200x200 xc:"rgb(0,0,160)"
        tl_wait_for 30 window_state front || tl_fail "the front window does not show"
        ws_msg '[title="^front$"] move position 800 100, focus' >/dev/null
        tl_wait_for 30 front_focused || tl_fail "the front window does not take the focus"
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 200 50
        # Black, left of the send value's text, which the first tick drew.
        ws_pointer "move 201 723" "press left" "release left"
        tl_wait_for 30 front_unfocused || tl_fail "the click on a keyed pixel did not reach the window beneath"
        velkaro_alive
        tl_pass "a keyed pixel lets the click through to the window beneath"
        ;;
    workspace)
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 200 50
        ws_msg workspace 2 >/dev/null
        tl_wait_for 30 bash -c 'swaymsg -t get_workspaces | grep -q "\"num\": 2"' || tl_fail "no workspace 2"
        wait_located 200 50
        tl_pass "the strip is on workspace 2 too"
        ;;
    menu-exit)
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 200 50
        open_menu 200 50
        choose_exit
        wait_ended
        [ "$(saved_place)" = "200 50" ] || tl_fail "exit saved $(saved_place), not 200 50"
        tl_pass "the menu's exit ends the program and saves the place"
        ;;
    drag-exit)
        tl_config KB KB 6000 1200 >"$WORK/config.ini"
        start_velkaro
        wait_located 400 80
        x=$(( 400 + 66 )) y=$(( 80 + 702 ))
        ws_pointer "move $x $y" "press left"
        for step in 1 2 3 4 5; do ws_pointer "move $(( x - 20 * step )) $(( y - 10 * step ))"; done
        ws_pointer "release left"
        wait_located 300 30
        open_menu 300 30
        choose_exit
        wait_ended
        [ "$(saved_place)" = "300 30" ] || tl_fail "exit saved $(saved_place), not 300 30"
        tl_pass "a drag moves the strip by the pointer's way, and exit saves it"
        ;;
    off-output)
        tl_config KB KB 60000 45000 >"$WORK/config.ini"
        start_velkaro
        # Back whole at the output's bottom-right: 1280 - 68, 800 - 704.
        wait_located 1212 96
        wait_through 128 128 128
        tl_pass "a place off the output comes back whole"
        ;;
    output-shrinks)
        ws_msg create_output >/dev/null || tl_fail "sway makes no second output"
        ws_msg output HEADLESS-2 resolution 1280x800 position 1280 0 bg '#808080' solid_color >/dev/null
        tl_config KB KB 30000 750 >"$WORK/config.ini"
        start_velkaro
        wait_located 2000 50
        # The second output shrinks to 320 wide (1280..1600): the strip comes
        # back whole on it, as near as it can stand to where it was.
        ws_msg output HEADLESS-2 resolution 320x800 >/dev/null
        wait_located 1532 50
        wait_through 128 128 128
        tl_pass "the strip comes back whole when its output shrinks"
        ;;
    instance)
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro
        first=$VELKARO_PID
        wait_located 200 50
        for display in wayland x11; do
            if [ "$display" = x11 ]; then start_velkaro -u WAYLAND_DISPLAY; else start_velkaro; fi
            tl_wait_exit 30 "$VELKARO_PID" || tl_fail "a second start on $display keeps running"
            wait "$VELKARO_PID" || tl_fail "a second start on $display ended with status $?"
        done
        VELKARO_PID=$first
        velkaro_alive
        located 200 50 || tl_fail "the first strip is gone"
        tl_pass "one instance across Wayland and X11 starts"
        ;;
    silent-compositor)
        python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8); conns = []
while True:
    conns.append(s.accept()[0])' "$WS_DIR/silent" &
        tl_wait_for 10 test -S "$WS_DIR/silent" || tl_fail "the silent socket does not come up"
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        start_velkaro WAYLAND_DISPLAY="$WS_DIR/silent"
        # Two seconds for the compositor's answer, then the X11 path.
        tl_wait_for 30 ws_user xdotool search --onlyvisible --class velkaro || { velkaro_alive; tl_fail "no strip on XWayland"; }
        velkaro_alive
        tl_pass "a compositor that never answers does not hold the start"
        ;;
    compositor-gone)
        tl_config KB KB 3000 750 >"$WORK/config.ini"
        cp "$WORK/config.ini" "$WORK/config.before"
        start_velkaro
        wait_located 200 50
        kill -TERM "$WS_SWAY_PID"
        wait_ended
        wait "$VELKARO_PID"
        status=$?
        [ "$status" = 1 ] || { cat "$WORK/velkaro.log" >&2; tl_fail "the program ended with status $status, not 1"; }
        cmp -s "$WORK/config.ini" "$WORK/config.before" || tl_fail "config.ini changed"
        tl_pass "the compositor gone, the program ends with status 1 and config.ini as it was"
        ;;
    *)
        tl_fail "unknown case $CASE"
        ;;
esac
