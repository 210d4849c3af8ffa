#!/usr/bin/env bash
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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/xserver/xsession.sh"
velkaro=$(realpath "$1") xwincheck=$(realpath "$2") case=$3
XS_TIMEOUT=100

# The strip in pixels (15 twips each): columns 0-26 (send) and 32-58 (receive),
# caption tiles at y 688-699, the orange corner at the bottom right.
send_bar="8,20,10,600"
send_tile="1,689,24,9"
receive_tile="34,689,23,9"
corner="65,701,3,3"
column_gap="27,0,4,700"
right_edge="60,0,8,680"

unshare --user --map-root-user --net true 2>/dev/null ||
    xs_skip "ネットワーク名前空間を作れないので実行できません (unshare --user --net)"
xs_start --grey
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || xs_fail "作業フォルダを作れません"
strip_x=600 strip_y=50
printf 'sendUnit=B\r\ngetUnit=B\r\nWindowX=%d\r\nWindowY=%d' $((strip_x * 15)) $((strip_y * 15)) >config.ini

start_velkaro() {
    xs_spawn unshare --user --map-root-user --net "$here/quiet_links.sh" "$velkaro"
    velkaro_pid=$XS_LAST_PID
    strip=$(xs_wait_window 20 --classname velkaro) || xs_fail "velkaro のウィンドウが現れません"
    sleep 2.5  # two ticks: the bars and values stand where the stream puts them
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
        grep -q "$wanted" <<<"$state" || xs_fail "$wanted がありません: $state"
    done
    [ "$(position "$strip")" = "$strip_x $strip_y" ] || xs_fail "位置が違います: $(position "$strip")"
    # A tick may land between reading the shape and the screen: try thrice.
    for try in 1 2 3; do
        "$xwincheck" compare "$strip" --in "$send_bar" --in "$send_tile" --in "$receive_tile" \
            --in "$corner" --out "$column_gap" --out "$right_edge" && return 0
        sleep 0.3
    done
    xs_screenshot "$XS_DIR/../velkaro_x11_shape.png" 2>/dev/null
    xs_fail "X のシェイプが描画内容と一致しません"
}

case_pointer() {
    # The catcher: xev's window, placed under the whole strip.
    xs_spawn xev -geometry 300x700+450+20 -event button >"$XS_DIR/xev.log"
    xev_pid=$XS_LAST_PID
    xs_wait_window 10 --name "Event Tester" >/dev/null || xs_fail "xev が現れません"
    start_velkaro
    catches() { grep -c ButtonPress "$XS_DIR/xev.log"; }

    click 1 45 300  # black background between the columns
    xs_wait_for 10 grep -q ButtonPress "$XS_DIR/xev.log" || xs_fail "黒い画素のクリックが下のウィンドウに届きません"
    menu_closed || xs_fail "メニューが開いています"

    click 3 13 693  # the send tile: the label keeps the press
    sleep 1
    menu_closed || xs_fail "ラベル上の右クリックでメニューが開きました"
    [ "$(catches)" -eq 1 ] || xs_fail "ラベル上のクリックが下のウィンドウに届きました"

    click 3 13 300  # the send bar
    xs_wait_for 10 menu_open || xs_fail "バーの右クリックでメニューが開きません"
    xdotool key Escape
    xs_wait_for 10 menu_closed || xs_fail "メニューが閉じません"

    click 3 67 703  # the orange corner
    xs_wait_for 10 menu_open || xs_fail "オレンジの角の右クリックでメニューが開きません"
    xdotool key Escape
    [ "$(catches)" -eq 1 ] || xs_fail "ストリップへのクリックが下のウィンドウに届きました"
    kill "$xev_pid" 2>/dev/null
}

case_idle() {
    QUIET_LINKS_STREAM=off start_velkaro
    "$xwincheck" compare "$strip" --in "$send_tile" --in "$receive_tile" --in "$corner" \
        --out "0,0,26,660" --out "32,0,27,660" || xs_fail "X のシェイプが描画内容と一致しません"
    # The catcher comes after the check, which needs the grey root behind the strip.
    xs_spawn xev -geometry 300x700+450+20 -event button >"$XS_DIR/xev.log"
    xs_wait_window 10 --name "Event Tester" >/dev/null || xs_fail "xev が現れません"

    click 3 13 662  # where the send bar stood before the first tick
    xs_wait_for 10 grep -q ButtonPress "$XS_DIR/xev.log" || xs_fail "高さ 0 のバーの場所のクリックが下に届きません"
    menu_closed || xs_fail "高さ 0 のバーの場所でメニューが開きました"
    click 3 67 703
    xs_wait_for 10 menu_open || xs_fail "オレンジの角の右クリックでメニューが開きません"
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
    sleep 1
    [ "$(position "$strip")" = "$strip_x $strip_y" ] || xs_fail "ラベルのドラッグで動きました: $(position "$strip")"
    drag 13 300 -100 -30  # on the send bar, as a hand would: 100 left, 30 up
    xs_wait_for 10 strip_at $((strip_x - 100)) $((strip_y - 30)) ||
        xs_fail "ドラッグ後の位置が違います: $(position "$strip")"

    click 3 67 703
    xs_wait_for 10 menu_open || xs_fail "メニューが開きません"
    xdotool key x  # 終了(&X)
    xs_wait_exit 10 "$velkaro_pid" || xs_fail "終了コマンドでプログラムが終わりません"
    wait "$velkaro_pid" || xs_fail "終了コードが 0 ではありません"
    printf 'sendUnit=B\r\ngetUnit=B\r\nWindowX=%d\r\nWindowY=%d' $(((strip_x - 100) * 15)) $(((strip_y - 30) * 15)) \
        >expected.ini
    cmp config.ini expected.ini || xs_fail "config.ini が違います: $(od -c config.ini | head -5)"
}

case "$case" in
    shape) case_shape ;;
    pointer) case_pointer ;;
    drag-exit) case_drag_exit ;;
    idle) case_idle ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac
echo "PASS: velkaro_x11 $case"
