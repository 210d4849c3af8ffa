# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A private Wayland session for tests: sway headless (pixman renderer,
# XWayland on) as an unprivileged user, with one virtual pointer; part of
# tests/support/testlib.sh. sway refuses to run as root, and the tests run as
# root of their own namespaces, so the session's user is uid 1000 of a user
# namespace nested in the test's (root of the test's namespace outside it):
# everything the test made stays its to read and write.
#
#   ws_start [--scale N] [--size WxH] [--timeout SECONDS]
#       After tl_enter_namespaces (and tl_make_link, so the program has a
#       link to watch), with WS_VIRTUAL_POINTER the test pointer's program. Puts a fresh /tmp over the old one (the folders the
#       test needs carried over), so XWayland's display :0 and its lock are
#       this session's alone; starts sway on one headless output of SIZE
#       (default 1280x800) at scale N (default 1), a grey (#808080) desktop,
#       a session bus, and waits until sway and XWayland answer. Sets WS_DIR
#       (the session's folder), WS_SWAY_PID, WS_WIDTH and WS_HEIGHT (the
#       layout in logical pixels) and exports WAYLAND_DISPLAY, DISPLAY,
#       XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and SWAYSOCK for the user's
#       programs. Installs an EXIT trap that calls
#       ws_stop. Fails the test when sway or XWayland does not come up.
#   ws_stop
#       Ends everything the session started. Always returns 0.
#   ws_user CMD [ARGS...]
#       Runs CMD as the session's user, in the session.
#   ws_spawn CMD [ARGS...]
#       The same in the background; ended at stop. Sets WS_LAST_PID.
#   ws_msg ARGS...
#       swaymsg ARGS as the session's user (sway's answer on standard output).
#   ws_pointer LINE...
#       Sends each LINE to the virtual pointer (move X Y, press B, release B;
#       see virtual_pointer.c), then waits until the compositor has taken them.
#   ws_shot FILE
#       A screenshot of the whole output, in its pixels (PPM).
#
# Hard limit: the --timeout seconds (default 120) after ws_start, a watchdog
# ends the session and the script.

WS_DIR=""
WS_USER_MAP=(unshare --user --map-user=1000 --map-group=1000)

_ws_pid_file() { echo "$WS_DIR/pids"; }

ws_user() { "${WS_USER_MAP[@]}" "$@"; }

ws_spawn() {
    # Its own standard input stays: bash would give a background command /dev/null.
    "${WS_USER_MAP[@]}" "$@" <&0 &
    WS_LAST_PID=$!
    echo "$WS_LAST_PID" >>"$(_ws_pid_file)"
}

ws_msg() { ws_user swaymsg "$@"; }

ws_shot() { ws_user grim -t ppm "$1"; }

ws_pointer() {
    local line answer
    for line in "$@"; do echo "$line" >&"$WS_POINTER_IN"; done
    echo sync >&"$WS_POINTER_IN"
    read -r -t 10 answer <&"$WS_POINTER_OUT" && [ "$answer" = ok ] || tl_fail "the virtual pointer does not answer"
}

# A fresh /tmp, with each top-level folder that the test's files lie in
# carried over (the source tree, the program, the test's tools, $PWD,
# $TMPDIR, WS_CARRY): each is opened before the new /tmp hides it, and bound
# back from that descriptor (its path not resolved again: that would name the
# new, empty folder), so nothing is left behind in the old /tmp.
_ws_private_tmp() {
    local place top carried=" " fds=() tops=() i
    for place in "$TL_SUPPORT" "${VELKARO:-}" "${WS_VIRTUAL_POINTER:-}" "$PWD" "${TMPDIR:-}" ${WS_CARRY:-}; do
        case $place in /tmp/?*) ;; *) continue ;; esac
        top=${place#/tmp/}; top=${top%%/*}
        case $carried in *" $top "*) continue ;; esac
        [ -d "/tmp/$top" ] || continue
        exec {fd}<"/tmp/$top" || tl_fail "cannot open /tmp/$top"
        fds+=("$fd") tops+=("$top")
        carried="$carried$top "
    done
    mount -t tmpfs -o mode=1777 tmpfs /tmp || tl_fail "cannot mount a private /tmp"
    for i in "${!fds[@]}"; do
        mkdir -p "/tmp/${tops[$i]}" && mount --no-canonicalize --bind "/proc/self/fd/${fds[$i]}" "/tmp/${tops[$i]}" ||
            tl_fail "cannot carry /tmp/${tops[$i]} over"
        eval "exec ${fds[$i]}<&-"
    done
}

ws_stop() {
    [ -n "$WS_DIR" ] || return 0
    local pid
    # The programs first, then sway (the seat's only pointer going while
    # clients remain makes sway 1.7 fail), then the rest.
    for pid in $(tac "$(_ws_pid_file)" 2>/dev/null); do
        case $pid in "${WS_POINTER_PID:-}" | "${WS_SWAY_PID:-}") ;; *) kill -TERM "$pid" 2>/dev/null ;; esac
    done
    for pid in $(tac "$(_ws_pid_file)" 2>/dev/null); do
        case $pid in "${WS_POINTER_PID:-}" | "${WS_SWAY_PID:-}") ;; *) tl_wait_exit 3 "$pid" || kill -KILL "$pid" 2>/dev/null ;; esac
    done
    for pid in ${WS_SWAY_PID:-} ${WS_POINTER_PID:-}; do
        kill -TERM "$pid" 2>/dev/null
        tl_wait_exit 3 "$pid" || kill -KILL "$pid" 2>/dev/null
    done
    [ -n "${WS_WATCHDOG:-}" ] && kill "$WS_WATCHDOG" 2>/dev/null
    WS_DIR=""
    return 0
}

_ws_sway_ready() { [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && ws_msg -t get_version; }
_ws_xwayland_ready() { ws_user xdpyinfo -display :0; }

ws_start() {
    local scale=1 size=1280x800 timeout=120
    while [ $# -gt 0 ]; do
        case $1 in
            --scale) scale=$2; shift 2 ;;
            --size) size=$2; shift 2 ;;
            --timeout) timeout=$2; shift 2 ;;
            *) tl_fail "ws_start: unknown option $1" ;;
        esac
    done
    command -v sway >/dev/null || tl_skip "sway is not installed"
    command -v grim >/dev/null || tl_skip "grim is not installed"
    command -v Xwayland >/dev/null || tl_skip "Xwayland is not installed"
    _ws_private_tmp
    WS_DIR=$(mktemp -d /tmp/ws.XXXXXX) || tl_fail "cannot make the session's folder"
    : >"$(_ws_pid_file)"
    trap ws_stop EXIT
    mkdir -p "$WS_DIR/runtime" "$WS_DIR/home" && chmod 700 "$WS_DIR/runtime"
    WS_WIDTH=$(( ${size%x*} / scale )) WS_HEIGHT=$(( ${size#*x} / scale ))
    cat >"$WS_DIR/config" <<CONFIG
output HEADLESS-1 resolution $size position 0 0 scale $scale bg #808080 solid_color
xwayland force
default_border none
default_floating_border none
focus_follows_mouse no
# No pointer on the screenshots: the software cursor hides once it rests.
seat * hide_cursor 100
workspace 1
CONFIG
    export XDG_RUNTIME_DIR=$WS_DIR/runtime HOME=$WS_DIR/home WAYLAND_DISPLAY=wayland-1 DISPLAY=:0
    export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1
    unset SWAYSOCK
    # A session bus of its own, as every desktop has: without one, Qt's
    # attempt to reach it leaks inside libdbus and the tests' leak check fails.
    ws_spawn dbus-daemon --session --nofork --address="unix:path=$WS_DIR/bus" >/dev/null 2>&1
    tl_wait_for 10 test -S "$WS_DIR/bus" || tl_fail "the session bus does not start"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WS_DIR/bus"
    ws_spawn sway ${WS_SWAY_DEBUG:+-d} -c "$WS_DIR/config" >"$WS_DIR/sway.log" 2>&1
    WS_SWAY_PID=$WS_LAST_PID
    # The IPC socket's name carries sway's pid in the user's namespace.
    tl_wait_for 30 compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" ||
        { cat "$WS_DIR/sway.log" >&2; tl_fail "sway does not start"; }
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1)
    export SWAYSOCK
    tl_wait_for 30 _ws_sway_ready || { cat "$WS_DIR/sway.log" >&2; tl_fail "sway does not answer"; }
    tl_wait_for 30 _ws_xwayland_ready || { cat "$WS_DIR/sway.log" >&2; tl_fail "XWayland does not answer on :0"; }
    ( sleep "$timeout"; echo "FAIL: the Wayland session ran past ${timeout} s" >&2; kill -TERM $$ ) &
    WS_WATCHDOG=$!
    # Opened for reading and writing, a FIFO's open does not wait for the other end.
    mkfifo "$WS_DIR/pointer.in" "$WS_DIR/pointer.out"
    exec {WS_POINTER_IN}<>"$WS_DIR/pointer.in" {WS_POINTER_OUT}<>"$WS_DIR/pointer.out"
    ws_spawn "$WS_VIRTUAL_POINTER" "$WS_WIDTH" "$WS_HEIGHT" <"$WS_DIR/pointer.in" >"$WS_DIR/pointer.out"
    WS_POINTER_PID=$WS_LAST_PID
    local answer
    read -r -t 10 answer <&"$WS_POINTER_OUT" && [ "$answer" = ready ] || tl_fail "the virtual pointer does not start"
}
