# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A private X session for tests: Xvfb on a free display, a window manager, a
# session bus; part of tests/support/testlib.sh. Nothing runs until xs_start.
#
#   xs_start [--grey] [--size WxH] [--wm NAME] [--no-wm] [--timeout SECONDS]
#       Starts Xvfb on a free display (xs_xvfb's rule), exports DISPLAY and
#       QT_QPA_PLATFORM=xcb, gives the session its own XDG_RUNTIME_DIR (so
#       single-instance locks of parallel tests do not meet) and its own D-Bus
#       session bus (DBUS_SESSION_BUS_ADDRESS), starts the window manager and waits until it
#       manages the screen. --wm NAME (default: $XS_WM, else openbox) is one of
#         openbox        openbox, 4 workspaces
#         xfwm4          xfwm4 with its compositor off, 4 workspaces
#         xfwm4-compositing  xfwm4 with its compositor on (shadows as it ships them)
#         openbox-picom  openbox under picom with picom's sample configuration
#                        (shadows, fading, inactive opacity)
#       --no-wm (or --wm none) starts none. Exits 77 (skipped) when the
#       window manager is not installed. --grey paints the root window #808080 (a colour the tested
#       windows do not use, so cut-out pixels are easy to tell). --size sets
#       the screen (default 1024x768, 24 bit). --timeout sets the hard limit
#       below (default 120). Sets XS_DIR (a temporary folder removed at stop)
#       and installs an EXIT trap that calls xs_stop; a script with its own
#       EXIT trap must call xs_stop from it.
#       Exits 77 (skipped) when Xvfb cannot start.
#   xs_stop
#       Ends every process xs_start or xs_spawn started (those of xs_spawn
#       first) and removes XS_DIR. Always returns 0.
#   xs_spawn CMD [ARGS...]
#       Runs CMD in the background inside the session; it is ended at stop.
#       Sets XS_LAST_PID ("wait $XS_LAST_PID" gives its exit status).
#   xs_wait_window SECONDS XDOTOOL-SEARCH-ARGS...
#       Waits for a visible window matching "xdotool search" and prints its id;
#       returns 1 after SECONDS.
#   xs_count_visible XDOTOOL-SEARCH-ARGS...
#       Prints how many visible windows match "xdotool search".
#   xs_open_menu X Y CLASSNAME
#       Right-clicks at X, Y of the screen once and waits up to 30 s until one
#       more visible window of CLASSNAME shows (the menu); returns 1 if none does.
#   xs_set_desktop N / xs_current_desktop
#       Asks the window manager to switch to workspace N (from 0) and waits
#       until it has; prints the workspace the window manager shows.
#   xs_screenshot FILE
#       Writes the whole screen to FILE (format from the extension, e.g. .png).
#   xs_xvfb SIZE DIR
#       The one rule for a display, also for bench/footprint: starts Xvfb
#       (screen SIZE, 24 bit, log in DIR/xvfb.log) on a display drawn at random
#       from :100-:9099, skipping any with a lock file or socket, whoever owns
#       it, and draws again when the server does not come up; five draws at
#       most; each server's pid is added to DIR/pids. Xvfb's own choice (-displayfd alone) trusts the pid in a lock
#       file, which a server in another pid namespace cannot see: it would take
#       the display (and the socket path) of a running session. Prints "NUMBER
#       PID" once the server accepts connections; returns 1 when no draw worked.
#
# Hard limit: the --timeout seconds after xs_start, a watchdog ends the
# session's processes and then the script itself. If the script is killed
# outright, the same guard notices within a second and ends what it left behind.

XS_DIR=""
XS_LAST_PID=""

_xs_pids() { [ -n "$XS_DIR" ] && [ -f "$XS_DIR/pids" ] && cat "$XS_DIR/pids"; }
_xs_remember() { echo "$1" >>"$XS_DIR/pids"; }

# Ends pid and everything below it, children first noticed before the parent goes.
_xs_kill_tree() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        [ "$child" = "$BASHPID" ] || _xs_kill_tree "$child" "$2"
    done
    kill "-$2" "$1" 2>/dev/null
}

# Programs first, so that none of them sees its X server vanish; then the
# session bus, the window manager and Xvfb.
_xs_kill_all() {
    local pid programs
    programs=$(tac "$XS_DIR/spawned" 2>/dev/null)
    for pid in $programs; do kill -TERM "$pid" 2>/dev/null; done
    for pid in $programs; do tl_wait_exit 2 "$pid"; done
    for pid in $(_xs_pids | tac); do kill -TERM "$pid" 2>/dev/null; done
    sleep 0.2
    for pid in $(_xs_pids); do kill -KILL "$pid" 2>/dev/null; done
    return 0
}

_xs_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Sets XS_DISPLAY_NUMBER and XS_XVFB_PID; the server's log is DIR/xvfb.log.
_xs_launch_xvfb() {
    local size=$1 dir=$2 try n pid wait
    for try in 1 2 3 4 5; do
        n=$((100 + RANDOM % 9000))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$dir/display"
        # -displayfd with a display of our choice: the server writes its number there once it accepts clients.
        Xvfb ":$n" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" \
            </dev/null >"$dir/xvfb.log" 2>&1 &
        pid=$! wait=300
        echo "$pid" >>"$dir/pids"
        disown "$pid"
        while [ $((wait -= 1)) -gt 0 ] && kill -0 "$pid" 2>/dev/null && ! grep -q . "$dir/display"; do
            sleep 0.05
        done
        if grep -q . "$dir/display"; then
            XS_DISPLAY_NUMBER=$n XS_XVFB_PID=$pid
            return 0
        fi
        kill -KILL "$pid" 2>/dev/null
    done
    return 1
}

xs_xvfb() {
    _xs_launch_xvfb "$1" "$2" || return 1
    echo "$XS_DISPLAY_NUMBER $XS_XVFB_PID"
}

xs_start() {
    local grey=0 wm=${XS_WM:-openbox} size=1024x768 timeout=120
    while [ $# -gt 0 ]; do
        case $1 in
            --grey) grey=1 ;;
            --no-wm) wm=none ;;
            --wm) wm=$2; shift ;;
            --size) size=$2; shift ;;
            --timeout) timeout=$2; shift ;;
            *) echo "xs_start: unknown option $1" >&2; return 2 ;;
        esac
        shift
    done
    command -v Xvfb >/dev/null || tl_skip "no Xvfb (package xvfb)"
    _xs_wm_installed "$wm" || return $?
    XS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
    : >"$XS_DIR/pids"
    trap xs_stop EXIT
    trap 'exit 143' TERM INT HUP

    _xs_launch_xvfb "$size" "$XS_DIR" || { cat "$XS_DIR/xvfb.log" >&2; tl_skip "Xvfb does not start"; }
    export DISPLAY=":$XS_DISPLAY_NUMBER"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR="$XS_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"

    local script=$$ dir=$XS_DIR
    # The guard is started twice removed, so that it is no descendant of the
    # script and outlives a runner that kills the script's whole process tree.
    ( (   # guard: the hard time limit, and cleanup when the script dies without its trap
        trap - EXIT
        end=$((SECONDS + timeout))
        while kill -0 "$script" 2>/dev/null; do
            if [ "$SECONDS" -ge "$end" ]; then
                echo "xsession: over ${timeout} s, ending the test" >&2
                for pid in $(tac "$dir/pids"); do kill -TERM "$pid" 2>/dev/null; done
                _xs_kill_tree "$script" TERM
                sleep 3
                _xs_kill_tree "$script" KILL
            fi
            sleep 0.5
        done
        for pid in $(cat "$dir/pids" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
        rm -rf "$dir"
    ) </dev/null >/dev/null &
    echo $! >"$dir/guard" )

    # A session bus of its own, as every desktop has: without one, Qt's
    # attempt to reach it leaks inside libdbus and the tests' leak check fails.
    if command -v dbus-daemon >/dev/null; then
        dbus-daemon --session --nofork --address="unix:path=$XS_DIR/bus" >/dev/null 2>&1 &
        _xs_remember $!
        disown $!
        tl_wait_for 10 test -S "$XS_DIR/bus" && export DBUS_SESSION_BUS_ADDRESS="unix:path=$XS_DIR/bus"
    fi
    if [ "$grey" = 1 ]; then
        xsetroot -solid '#808080' || tl_fail "xsetroot failed"
    fi
    _xs_start_wm "$wm"
}

# The programs each window manager of xs_start needs; 77 (skip) when one is missing.
_xs_wm_installed() {
    local program
    case $1 in
        none) return 0 ;;
        openbox) program=openbox ;;
        xfwm4 | xfwm4-compositing) program=xfwm4 ;;
        openbox-picom) program="openbox picom" ;;
        *) echo "xs_start: unknown window manager $1" >&2; return 2 ;;
    esac
    for program in $program; do
        command -v "$program" >/dev/null || tl_skip "no $program (scripts/setup test)"
    done
}

# _xs_daemon LOG CMD...: a session process that runs until xs_stop, its
# configuration and cache kept in XS_DIR.
_xs_daemon() {
    local log=$1; shift
    XDG_CONFIG_HOME="$XS_DIR/config" XDG_CACHE_HOME="$XS_DIR/cache" NO_AT_BRIDGE=1 "$@" >"$XS_DIR/$log" 2>&1 &
    _xs_remember $!
    disown $!
}

_xs_has_bus_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        "string:$1" | grep -q 'boolean true'
}

_xs_start_wm() {
    [ "$1" = none ] && return 0
    mkdir -p "$XS_DIR/config" "$XS_DIR/cache"
    case $1 in
        openbox | openbox-picom)
            _xs_daemon wm.log openbox --sm-disable ;;
        xfwm4 | xfwm4-compositing)
            # xfwm4 reads its settings from xfconfd; started here, so that the
            # bus does not start one that keeps them in the user's own home.
            _xs_daemon xfconfd.log "$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service)"
            tl_wait_for 10 _xs_has_bus_name org.xfce.Xfconf || tl_fail "xfconfd does not start"
            local compositor=off
            [ "$1" = xfwm4-compositing ] && compositor=on
            _xs_daemon wm.log xfwm4 --compositor=$compositor --vblank=off --sm-client-disable ;;
    esac
    tl_wait_for 15 _xs_wm_ready || tl_fail "$1 does not start: $(cat "$XS_DIR/wm.log")"
    if [ "$1" = openbox-picom ]; then
        # Xvfb has no vertical sync, which the sample asks for.
        _xs_daemon picom.log picom --config /usr/share/doc/picom/examples/picom.sample.conf --no-vsync
        # picom names the window it owns the compositing selection with.
        tl_wait_for 10 xdotool search --classname '^picom$' || tl_fail "picom does not start: $(cat "$XS_DIR/picom.log")"
    fi
}

xs_current_desktop() {
    xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.* = //p'
}

_xs_on_desktop() { [ "$(xs_current_desktop)" = "$1" ]; }

xs_set_desktop() {
    xdotool set_desktop "$1" && tl_wait_for 5 _xs_on_desktop "$1"
}

xs_stop() {
    # Run from the EXIT trap of a script under set -e, a kill of a process
    # gone already would otherwise end the cleanup halfway.
    local -
    set +e
    [ -n "$XS_DIR" ] && [ -d "$XS_DIR" ] || return 0
    _xs_kill_all
    kill -KILL "$(cat "$XS_DIR/guard")" 2>/dev/null
    rm -rf "$XS_DIR"
    XS_DIR=""
    return 0
}

xs_spawn() {
    "$@" &
    XS_LAST_PID=$!
    _xs_remember "$XS_LAST_PID"
    echo "$XS_LAST_PID" >>"$XS_DIR/spawned"
}

xs_wait_window() {
    local seconds=$1; shift
    local tries=$((seconds * 10)) id
    while [ "$tries" -gt 0 ]; do
        id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        tries=$((tries - 1))
        sleep 0.1
    done
    return 1
}

xs_count_visible() { xdotool search --onlyvisible "$@" 2>/dev/null | wc -l; }

_xs_more_visible() { [ "$(xs_count_visible --classname "$1")" -gt "$2" ]; }
xs_open_menu() {
    local before
    before=$(xs_count_visible --classname "$3")
    xdotool mousemove "$1" "$2" click 3
    tl_wait_for 30 _xs_more_visible "$3" "$before"
}

xs_screenshot() {
    import -window root "$1"
}
