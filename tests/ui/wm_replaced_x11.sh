#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window manager replaced while the strip runs: each new manager of the
# list takes the screen with --replace, and the strip, asked again, is on
# every workspace, above ordinary windows and off the taskbar and pager under
# each, and shows on another workspace.
#   wm_replaced_x11.sh VELKARO FIRST NEXT...
# FIRST is a window manager of xs_start (none: the strip starts without one);
# each NEXT is openbox, xfwm4 or kwin_x11.
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") first=$2
shift 2

for wm in "$@"; do
    command -v "$wm" >/dev/null || tl_skip "no $wm (scripts/setup test)"
done
xs_start --wm "$first" --timeout 140
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
tl_config B B 9000 750 >config.ini

# The window manager's own name, as its check window tells it.
manager_name() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # //p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p'
}
# The pid of this session's window manager NAME (other tests run theirs).
wm_pid() {
    local pid
    for pid in $(_xs_pids); do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && kill -0 "$pid" 2>/dev/null && { echo "$pid"; return 0; }
    done
    return 1
}
replaced() { { [ "$1" = 0 ] || ! kill -0 "$1" 2>/dev/null; } && manager_name | grep -qi "$2"; }

# replace_wm NAME: NAME takes the screen from the running manager.
replace_wm() {
    local old=0
    if [ "$current" != none ]; then
        old=$(wm_pid "$current") || tl_fail "no $current running"
    fi
    case $1 in
        openbox) _xs_daemon "wm-$1.log" openbox --replace --sm-disable ;;
        xfwm4)
            if ! _xs_has_bus_name org.xfce.Xfconf; then
                _xs_daemon xfconfd.log "$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service)"
                tl_wait_for 10 _xs_has_bus_name org.xfce.Xfconf || tl_fail "xfconfd does not start"
            fi
            _xs_daemon "wm-$1.log" xfwm4 --replace --compositor=off --vblank=off --sm-client-disable ;;
        kwin_x11)
            # Four workspaces, as the other managers have them; Xvfb has no
            # OpenGL: kwin without its compositor.
            printf '[Desktops]\nNumber=4\nRows=1\n' >"$XS_DIR/config/kwinrc"
            KWIN_COMPOSE=N _xs_daemon "wm-$1.log" kwin_x11 --replace ;;
        *) tl_fail "replace_wm: unknown window manager $1" ;;
    esac
    local name=${1%_x11}
    tl_wait_for 30 replaced "$old" "$name" ||
        tl_fail "$1 does not take the screen from $current: $(manager_name); $(cat "$XS_DIR/wm-$1.log")"
    current=$1
}

desktop_all() { xprop -id "$strip" _NET_WM_DESKTOP | grep -q '= 4294967295$'; }
has_states() {
    local state wanted
    state=$(xprop -id "$strip" _NET_WM_STATE)
    for wanted in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
        grep -q "$wanted\b" <<<"$state" || return 1
    done
}
asked_for() { desktop_all && has_states; }
viewable() { xwininfo -id "$strip" | grep -q 'Map State: IsViewable'; }

# what the strip is now, for a failure's message
described() {
    echo "$(xprop -id "$strip" _NET_WM_DESKTOP _NET_WM_STATE | tr '\n' ' ') under $(manager_name)"
}

# Shows on another workspace, and on the first again.
on_every_workspace() {
    local desktop
    for desktop in 2 0; do
        xs_set_desktop "$desktop" || tl_fail "$current does not switch to workspace $desktop"
        tl_wait_for 15 viewable || tl_fail "not shown on workspace $desktop under $current: $(described)"
    done
}

current=$(case $first in openbox*) echo openbox ;; xfwm4*) echo xfwm4 ;; *) echo "$first" ;; esac)
xs_spawn "$velkaro"
strip=$(xs_wait_window 30 --classname velkaro) || tl_fail "no velkaro window appears"
if [ "$current" != none ]; then
    tl_wait_for 15 asked_for || tl_fail "not asked for at the first show: $(described)"
    on_every_workspace
fi
for wm in "$@"; do
    replace_wm "$wm"
    tl_wait_for 15 asked_for || tl_fail "not asked for again after $wm took the screen: $(described)"
    on_every_workspace
done
tl_pass "the strip keeps every workspace, above and off the taskbar through: $first $*"
