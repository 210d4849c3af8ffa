#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A session saved and restored by a real session manager (xsm): the meter,
# started in a folder of the user's, is shut down with a checkpoint ("log
# out, saving the session"), and the session is loaded again from the
# manager's own folder. The restored meter runs in the user's folder: it
# shows the user's config.ini and its exit saves there, and nothing is
# written into the manager's folder or the home folder.
#   session_restore_x11.sh VELKARO
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1")

command -v xsm >/dev/null || tl_skip "no xsm (package x11-session-utils, scripts/setup test)"
xs_start --timeout 120
export HOME=$XS_DIR/home
user=$XS_DIR/user manager=$XS_DIR/manager
mkdir -p "$HOME" "$user" "$manager" || tl_fail "cannot make the folders"
tl_config MB MB 9000 750 >"$user/config.ini"  # the strip at 600, 50
# xsm starts what ~/.xsmstartup lists when it has no saved session.
printf '#!/bin/sh\ncd "$1" && exec "$2"\n' >"$XS_DIR/start-meter"
echo "sh $XS_DIR/start-meter $user $velkaro" >"$HOME/.xsmstartup"

# start_xsm ARGS...: xsm in the manager's folder; sets xsm (its pid) and its log.
start_xsm() {
    # (Its log comes when it ends: stdbuf's preload would reach the meter,
    # which a sanitizer build refuses.)
    (cd "$manager" && exec xsm -verbose "$@") >"$XS_DIR/xsm.log" 2>&1 &
    xsm=$!
    _xs_remember "$xsm"
}
top_left() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }
# Athena's widgets are X windows without names: "ID X Y WIDTH HEIGHT" of
# each child of the window's form, relative to the form.
widgets() {
    xwininfo -tree -id "$1" | awk '/^        0x/ { split($(NF-1), g, /[x+]/); print $1, g[3], g[4], g[1], g[2] }'
}
# click_at WINDOW X Y: a left click, X and Y in the window's coordinates
click_at() {
    local x y
    read -r x y < <(top_left "$1")
    xdotool mousemove --sync $((x + $2)) $((y + $3)) click 1
}
# The pop-up menu of xsm's shutdown button, once it shows.
shown_menu() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        xwininfo -id "$id" | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
    done
    return 1
}
strip_pid() { xprop -id "$1" _NET_WM_PID | sed -n 's/.* = //p'; }
# Qt names the session's client id on its client leader once the manager took it in.
registered() {
    local leader
    leader=$(xprop -id "$1" WM_CLIENT_LEADER | sed -n 's/.*window id # //p')
    [ -n "$leader" ] && xprop -id "$leader" SM_CLIENT_ID | grep -q ' = "'
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# The user's session: xsm starts the meter in the user's folder.
start_xsm
main=$(xs_wait_window 15 --class '^xsm$') || tl_fail "xsm does not start: $(cat "$XS_DIR/xsm.log")"
strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "xsm does not start the meter"
first=$(strip_pid "$strip")
tl_wait_for 30 registered "$strip" || tl_fail "the meter does not join the session"

# Shutdown, "With Checkpoint": the main window's button at the bottom right
# holds a menu; its dialog asks for the session's name.
read -r button bx by bw bh < <(widgets "$main" | sort -k3,3n -k2,2n | tail -n1)
[ -n "$button" ] || tl_fail "no buttons in xsm's window"
read -r x y < <(top_left "$main")
xdotool mousemove --sync $((x + bx + bw / 2)) $((y + by + bh / 2)) mousedown 1
menu=$(tl_wait_for 10 shown_menu && shown_menu) || { xdotool mouseup 1; tl_fail "xsm's shutdown menu does not open"; }
read -r mx my < <(top_left "$menu")
mw=$(xwininfo -id "$menu" | awk '/Width:/ { print $2 }') mh=$(xwininfo -id "$menu" | awk '/Height:/ { print $2 }')
# Its first item, "With Checkpoint": the pointer moves over it, then lets go.
xdotool mousemove --sync $((mx + mw / 2)) $((my + mh / 4))
xdotool mousemove --sync $((mx + mw / 2 + 1)) $((my + mh / 4)) mouseup 1
dialog=$(xs_wait_window 15 --name '^Shutdown$') || tl_fail "xsm's shutdown dialog does not open"
# The name field is the widget right of the first label; the shutdown
# button the first of the bottom row.
read -r _ fx fy fw fh < <(widgets "$dialog" | sort -k3,3n -k2,2n | sed -n 2p)
read -r _ sx sy sw sh < <(widgets "$dialog" | sort -k3,3n -k2,2n | awk '{ print $3, $0 }' |
    sort -k1,1nr -k3,3n | head -n1 | cut -d' ' -f2-)
click_at "$dialog" $((fx + fw / 2)) $((fy + fh / 2))
xdotool type --delay 20 restored
click_at "$dialog" $((sx + sw / 2)) $((sy + sh / 2))
tl_wait_exit 30 "$first" || tl_fail "the meter does not end at the shutdown"
tl_wait_exit 30 "$xsm" || tl_fail "xsm does not end: $(tail -20 "$XS_DIR/xsm.log")"
saved=$HOME/.XSM-restored
[ -f "$saved" ] || tl_fail "no saved session: $(ls -A "$HOME"); $(tail -20 "$XS_DIR/xsm.log")"
# The restart command carries the folder itself, for managers that ignore
# CurrentDirectory.
awk '/^RestartCommand$/ { on = 1; next } on && /^[^\t]/ && !/^LISTofARRAY8$/ { on = 0 } on' "$saved" |
    grep -qxF "	$user" || tl_fail "the restart command does not carry the folder: $(cat "$saved")"

# The restore, from the manager's folder.
start_xsm -session restored
strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "xsm does not restore the meter"
restored=$(strip_pid "$strip")
[ "$(readlink "/proc/$restored/cwd")" = "$user" ] ||
    tl_fail "the restored meter runs in $(readlink "/proc/$restored/cwd"), not in $user"
read -r x y < <(top_left "$strip")
[ "$x $y" = "600 50" ] || tl_fail "the restored strip is at $x, $y, not where config.ini puts it (600, 50)"
e2e_menu_exit gone "$restored"
tl_config MB MB 9000 750 | cmp -s - "$user/config.ini" || tl_fail "the exit did not save the user's config.ini: $(cat -A "$user/config.ini")"
# (xsm keeps its own files in the home folder.)
stray=$(ls -A "$manager"; find "$HOME" -name 'config.ini*' -o -name '.config.ini*')
[ -z "$stray" ] || tl_fail "written outside the user's folder: $stray"
tl_pass "the restored meter runs in the folder it was started in"
