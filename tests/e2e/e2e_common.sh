# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The real program started, watched and worked as a user works it; part of
# tests/support/testlib.sh. It sits beside strip.py, which finds the strip on
# a screenshot and reads its bars; strip_read.py reads its value texts.
#
#   e2e_session [XS_START-OPTIONS...]
#       The usual start of a check after tl_enter_namespaces: an X session
#       (xs_start with these options), the link with a peer (tl_make_link
#       --peer) and an empty folder E2E_WORK in the session's folder.
#   e2e_start_velkaro WORKDIR
#       Starts $VELKARO in WORKDIR (where it reads config.ini) with a home,
#       runtime and configuration folder of its own, logs to WORKDIR/velkaro.log;
#       sets E2E_VELKARO_PID and E2E_VELKARO_LOG.
#   e2e_alive
#       Fails the check, with the program's log, when the program has ended.
#   e2e_gone
#       True once the program has ended (a zombie counts as ended).
#   e2e_ended_cleanly
#       Fails the check unless the ended program's exit status was 0 (so no
#       sanitizer report at exit either).
#   e2e_shot FILE
#       A screenshot of the whole screen (8-bit PPM).
#   e2e_wait_strip SECONDS SHOT
#       Waits until the strip shows on screen; leaves the last screenshot in SHOT.
#   e2e_wait_idle SECONDS SHOT
#       Waits until both bars stand at 0; leaves the last screenshot in SHOT.
#   e2e_open_from_menu SHOT KEY TITLE
#       Opens a window from the strip's menu as a user does: a right press on
#       the orange corner of the strip seen in SHOT, then the item's access
#       key; prints the id of the window titled TITLE once it shows.
#   e2e_open_settings
#       The menu's settings item; waits until the dialog is drawn, sets E2E_DIALOG.
#   e2e_wait_drawn SECONDS ID FILE
#       Waits until window ID is drawn and stands still: a capture of it with
#       more than one colour, the same as the one taken just before; leaves
#       that capture (8-bit PPM) in FILE. Returns 1 after SECONDS.
#   e2e_menu_exit DONE...
#       The menu's exit item, then a wait until the command DONE holds.
#   e2e_click_dialog X Y
#       A left click at X, Y twips of the dialog's client area.
#   e2e_message_box SECONDS
#       Waits for a message box of the program (a window titled Velkaro that
#       is not the strip); prints its id.
#   e2e_strip_zero
#       True when both bars are at 0 and both value texts look as in
#       $E2E_ZERO (a picture taken at "0.00").

E2E_DIR=$TL_TOP/tests/e2e
E2E_STRIP_SIZE="68x704"

e2e_session() {
    xs_start "$@"
    tl_make_link --peer
    E2E_WORK=$XS_DIR/work
    mkdir -p "$E2E_WORK" || tl_fail "cannot make the work folder"
}

e2e_start_velkaro() {
    local dir=$1
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    xs_spawn env -C "$dir" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 "$VELKARO" >"$dir/velkaro.log" 2>&1
    E2E_VELKARO_PID=$XS_LAST_PID
    E2E_VELKARO_LOG="$dir/velkaro.log"
}

e2e_alive() {
    if ! kill -0 "$E2E_VELKARO_PID" 2>/dev/null; then
        cat "$E2E_VELKARO_LOG" >&2
        tl_fail "velkaro has ended"
    fi
}

e2e_gone() { [ ! -e "/proc/$E2E_VELKARO_PID" ] || grep -q '^State:.*Z' "/proc/$E2E_VELKARO_PID/status"; }

e2e_ended_cleanly() {
    wait "$E2E_VELKARO_PID"
    local status=$?
    [ "$status" = 0 ] || tl_fail "exit status $status: $(tail -n 20 "$E2E_VELKARO_LOG")"
}

e2e_shot() { import -window root -depth 8 "$1" 2>/dev/null; }

e2e_wait_strip() {
    local seconds=$1 shot=$2 tries=$(($1 * 2))
    while [ "$tries" -gt 0 ]; do
        e2e_alive
        e2e_shot "$shot" && python3 "$E2E_DIR/strip.py" locate "$shot" >/dev/null && return 0
        tries=$((tries - 1))
        sleep 0.5
    done
    cat "$E2E_VELKARO_LOG" >&2
    tl_fail "the strip does not show within ${seconds} s"
}

_e2e_idle() { e2e_shot "$1" && [ "$(python3 "$E2E_DIR/strip.py" bars "$1")" = "0 0" ]; }
e2e_wait_idle() { tl_wait_for "$1" _e2e_idle "$2"; }

e2e_open_from_menu() {
    local origin x y id
    origin=$(python3 "$E2E_DIR/strip.py" locate "$1") || tl_fail "no strip on the screen"
    # The corner mark's inside, 66 and 702 pixels from the strip's top-left.
    x=$(( ${origin% *} + 66 )) y=$(( ${origin#* } + 702 ))
    # The key goes to the menu once it shows, however slow the program (sanitizers).
    xs_open_menu "$x" "$y" velkaro || tl_fail "the menu does not open"
    xdotool key "$2"
    id=$(xs_wait_window 30 --name "^$3\$") || tl_fail "the menu does not open \"$3\""
    echo "$id"
}

e2e_open_settings() {
    e2e_shot "$XS_DIR/menu.ppm" || tl_fail "cannot take a screenshot"
    E2E_DIALOG=$(e2e_open_from_menu "$XS_DIR/menu.ppm" c '通信詳細')
    e2e_wait_drawn 15 "$E2E_DIALOG" "$XS_DIR/dialog.ppm" || tl_fail "the settings dialog is not drawn"
}

_e2e_drawn() {
    local before="$2.before.ppm"
    [ -f "$2" ] && mv -f "$2" "$before"
    import -window "$1" -depth 8 "$2" 2>/dev/null &&
        [ "$(identify -format '%k' "$2" 2>/dev/null)" -gt 1 ] && cmp -s "$2" "$before"
}
e2e_wait_drawn() {
    local drawn=0
    rm -f "$3"
    tl_wait_for "$1" _e2e_drawn "$2" "$3" || drawn=1
    rm -f "$3.before.ppm"
    return "$drawn"
}

e2e_menu_exit() {
    local place
    e2e_shot "$XS_DIR/menu.ppm" || tl_fail "cannot take a screenshot"
    place=$(python3 "$E2E_DIR/strip_read.py" corner "$XS_DIR/menu.ppm") || tl_fail "no orange corner on the strip"
    # The key goes to the menu once it shows, however slow the program (sanitizers).
    # shellcheck disable=SC2086
    xs_open_menu $place velkaro || tl_fail "the menu does not open"
    xdotool key x
    tl_wait_for 30 "$@" || tl_fail "the menu's exit item does not work"
}

e2e_click_dialog() {
    xdotool mousemove --window "$E2E_DIALOG" $(($1 / 15)) $(($2 / 15)) click 1
}

_e2e_size() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p'; }

e2e_message_box() {
    local tries=$(($1 * 10 + 1)) id  # one look at least
    while [ "$tries" -gt 0 ]; do
        for id in $(xdotool search --onlyvisible --name '^Velkaro$' 2>/dev/null); do
            if [ "$(_e2e_size "$id")" != "$E2E_STRIP_SIZE" ]; then
                echo "$id"
                return 0
            fi
        done
        tries=$((tries - 1))
        sleep 0.1
    done
    return 1
}

e2e_strip_zero() {
    local shot="$XS_DIR/zero-check.ppm"
    e2e_shot "$shot" &&
        [ "$(python3 "$E2E_DIR/strip.py" bars "$shot")" = "0 0" ] &&
        python3 "$E2E_DIR/strip_read.py" same "$shot" "$E2E_ZERO"
}
