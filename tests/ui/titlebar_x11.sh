#!/usr/bin/env bash
# What the dialog and the version box ask of the window manager, on a real X
# server (Xvfb + openbox): both fixed in size; the dialog with a minimise and
# a close button, the version box with a close button only; neither can be
# maximised. openbox still draws a maximise button beside an enabled minimise
# one (greyed out, as its title layout keeps its place); what counts is that
# it grants no maximise action.
#   titlebar_x11.sh VELKARO
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/xserver/xsession.sh"
velkaro=$(realpath "$1")
export QUIET_LINKS_STREAM=off

unshare --user --map-root-user --net true 2>/dev/null ||
    xs_skip "ネットワーク名前空間を作れないので実行できません (unshare --user --net)"
xs_start --size 1280x1024
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || xs_fail "作業フォルダを作れません"
# A unit that is no item stops the start-up, which then shows the dialog.
printf 'sendUnit=KB\r\ngetUnit=GB\r\nWindowX=1500\r\nWindowY=1500' >config.ini
xs_spawn unshare --user --map-root-user --net "$here/quiet_links.sh" "$velkaro"

# _MOTIF_WM_HINTS: flags, functions, decorations (hexadecimal in xprop).
motif_field() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //' | cut -d, -f"$2" | tr -d ' '; }
has_bit() { (($(motif_field "$1" "$2") & $3)); }
allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$2\b"; }
fixed_size() {
    local hints
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    grep -q "minimum size: $2 by $3" <<<"$hints" && grep -q "maximum size: $2 by $3" <<<"$hints"
}
# Functions 0x8 minimise, 0x10 maximise, 0x20 close; decorations 0x20 minimise, 0x40 maximise.
check_title_bar() {
    local id=$1 name=$2 minimise=$3
    has_bit "$id" 2 0x10 && xs_fail "$name: _MOTIF_WM_HINTS が最大化の機能を求めています"
    has_bit "$id" 3 0x40 && xs_fail "$name: _MOTIF_WM_HINTS が最大化ボタンを求めています"
    has_bit "$id" 2 0x20 || xs_fail "$name: _MOTIF_WM_HINTS に閉じる機能がありません"
    if [ "$minimise" = yes ]; then
        has_bit "$id" 2 0x8 && has_bit "$id" 3 0x20 || xs_fail "$name: 最小化ボタンがありません"
    else
        has_bit "$id" 2 0x8 || has_bit "$id" 3 0x20 && xs_fail "$name: 最小化ボタンを求めています"
    fi
    xs_wait_for 5 allowed "$id" CLOSE || xs_fail "$name: ウィンドウマネージャが閉じる操作を認めていません"
    allowed "$id" MAXIMIZE_HORZ || allowed "$id" MAXIMIZE_VERT &&
        xs_fail "$name: ウィンドウマネージャが最大化を認めています"
    allowed "$id" RESIZE && xs_fail "$name: ウィンドウマネージャが大きさの変更を認めています"
}

dialog=$(xs_wait_window 20 --name '^通信詳細$') || xs_fail "設定ダイアログが現れません"
fixed_size "$dialog" 468 438 || xs_fail "設定ダイアログの大きさが 468 × 438 に固定されていません"
check_title_bar "$dialog" 設定ダイアログ yes
echo "dialog: minimise and close, fixed 468x438, no maximise"

# The strip stands at 100, 100: a right press on its orange corner opens the
# menu, whose access key V opens the version box.
xs_wait_window 20 --classname velkaro >/dev/null || xs_fail "メーターが現れません"
xdotool mousemove 167 803 click 3
sleep 0.5
xdotool key v
box=$(xs_wait_window 10 --name '^ﾊﾞｰｼﾞｮﾝ情報$') || xs_fail "バージョン情報が現れません"
fixed_size "$box" 354 103 || xs_fail "バージョン情報の大きさが 354 × 103 に固定されていません"
check_title_bar "$box" バージョン情報 no
echo "version box: close only, fixed 354x103, no maximise"
echo "2 passed, 0 failed"
