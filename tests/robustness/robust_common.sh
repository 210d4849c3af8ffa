# shellcheck shell=bash
# Steps the robustness checks share, on top of tests/e2e/e2e_common.sh and the
# X session: working the strip's menu and the dialog as a user would.
#
#   rb_shot FILE               screenshot of the whole screen (8-bit PPM)
#   rb_open_settings           the menu's settings item; waits for the dialog, sets RB_DIALOG
#   rb_menu_exit DONE          the menu's exit item, retried until DONE (a command) holds
#   rb_click_dialog X Y        left click at X, Y twips of the dialog's client area
#   rb_message_box SECONDS     waits for a message box of the program (a window
#                              titled Velkaro that is not the strip); prints its id
#   rb_strip_zero              true when both bars are at 0 and both value texts
#                              look as in $RB_ZERO (a picture taken at "0.00")
#   rb_within_ms MS CMD...     retries CMD until it succeeds; false once MS
#                              milliseconds have passed since the call

RB_DIR=${RB_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
RB_STRIP_SIZE="68x704"

rb_shot() { import -window root -depth 8 "$1" 2>/dev/null; }

rb_open_settings() {
    rb_shot "$XS_DIR/menu.ppm" || xs_fail "画面を撮れません"
    RB_DIALOG=$(e2e_open_from_menu "$XS_DIR/menu.ppm" c '通信詳細')
    sleep 0.3
}

rb_menu_exit() {
    local place try
    rb_shot "$XS_DIR/menu.ppm" || xs_fail "画面を撮れません"
    place=$(python3 "$RB_DIR/strip_read.py" corner "$XS_DIR/menu.ppm") || xs_fail "帯の橙の角が見つかりません"
    # A slow program (sanitizers) may not have its menu up when the key comes: retry.
    for try in 1 2 3; do
        # shellcheck disable=SC2086
        xdotool mousemove $place click 3
        sleep "$try"
        xdotool key x
        xs_wait_for $((try * 4)) "$@" && return 0
        xdotool key Escape
    done
    xs_fail "メニューの終了が効きません"
}

rb_click_dialog() {
    xdotool mousemove --window "$RB_DIALOG" $(($1 / 15)) $(($2 / 15)) click 1
}

_rb_size() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p'; }

rb_message_box() {
    local tries=$(($1 * 10 + 1)) id  # one look at least
    while [ "$tries" -gt 0 ]; do
        for id in $(xdotool search --onlyvisible --name '^Velkaro$' 2>/dev/null); do
            if [ "$(_rb_size "$id")" != "$RB_STRIP_SIZE" ]; then
                echo "$id"
                return 0
            fi
        done
        tries=$((tries - 1))
        sleep 0.1
    done
    return 1
}

rb_within_ms() {
    local deadline=$(( $(date +%s%N) / 1000000 + $1 )); shift
    until "$@" >/dev/null 2>&1; do
        [ $(( $(date +%s%N) / 1000000 )) -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

rb_strip_zero() {
    local shot="$XS_DIR/zero-check.ppm"
    rb_shot "$shot" &&
        [ "$(python3 "$E2E_DIR/strip.py" bars "$shot")" = "0 0" ] &&
        python3 "$RB_DIR/strip_read.py" same "$shot" "$RB_ZERO"
}
