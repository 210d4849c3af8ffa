#!/usr/bin/env bash
# The settings-and-details dialog and the version box, opened as a user opens
# them (right click on the strip's orange corner, then the menu item's access
# key), with their Japanese texts drawn in a real font. Each window's client
# area is compared with its reference picture by structure, so a font update
# passes and boxes instead of glyphs, missing texts or moved controls do not.
#
# Usage: dialogs.sh VELKARO [--update]   (--update rewrites the reference pictures)
set -euo pipefail
VELKARO=$1 UPDATE=${2:-}
E2E_DIR=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
e2e_enter_namespaces "$@"

XS_TIMEOUT=100
# shellcheck source=../support/xserver/xsession.sh
source "$E2E_DIR/../support/xserver/xsession.sh"
xs_start --grey
e2e_make_link

# start_idle DIR: the program in DIR, its strip on screen with both bars at 0.
start_idle() {
    mkdir -p "$1"
    # At the screen's right edge, clear of where the window manager puts the dialogs.
    e2e_write_config "$1" KB KB 14340 450
    e2e_start_velkaro "$1"
    e2e_wait_strip 40 "$1/shot.ppm"
    idle_dir=$1
    xs_wait_for 20 idle || xs_fail "バーが 0 になりません"
}
idle() {
    import -window root -depth 8 "$idle_dir/shot.ppm" \
        && [ "$(python3 "$E2E_DIR/strip.py" bars "$idle_dir/shot.ppm")" = "0 0" ]
}

# capture DIR ID NAME: the window's client area, once a tick has written its values.
capture() {
    sleep 2
    e2e_alive
    import -window "$2" -depth 8 "$1/$3.ppm"
}

work=$XS_DIR/work
start_idle "$work"
for window in "c 通信詳細 dialog" "v ﾊﾞｰｼﾞｮﾝ情報 version"; do
    set -- $window
    id=$(e2e_open_from_menu "$work/shot.ppm" "$1" "$2")
    capture "$work" "$id" "$3"
    if [ "$UPDATE" = --update ]; then
        convert "$work/$3.ppm" "$E2E_DIR/reference/$3.png"
        echo "更新しました: reference/$3.png"
    elif ! python3 "$E2E_DIR/compare.py" "$work/$3.ppm" "$E2E_DIR/reference/$3.png"; then
        convert "$work/$3.ppm" "${TMPDIR:-/tmp}/velkaro-$3-failed.png" 2>/dev/null || true
        xs_fail "「$2」の画面が参照画像と合いません (${TMPDIR:-/tmp}/velkaro-$3-failed.png)"
    fi
done
[ "$UPDATE" = --update ] && e2e_pass "参照画像を更新しました"

# The same check must see boxes where no installed font has Japanese glyphs.
kill "$E2E_VELKARO_PID"
xs_wait_for 10 eval '! kill -0 "$E2E_VELKARO_PID"' || xs_fail "velkaro が終わりません"
cat >"$XS_DIR/no-japanese.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><pattern><patelt name="lang"><string>ja</string></patelt></pattern></rejectfont></selectfont>
</fontconfig>
CONF
export FONTCONFIG_FILE="$XS_DIR/no-japanese.conf"
start_idle "$XS_DIR/no-japanese"
id=$(e2e_open_from_menu "$XS_DIR/no-japanese/shot.ppm" c 通信詳細)
capture "$XS_DIR/no-japanese" "$id" dialog
if out=$(python3 "$E2E_DIR/compare.py" "$XS_DIR/no-japanese/dialog.ppm" "$E2E_DIR/reference/dialog.png"); then
    xs_fail "日本語フォントがなくても比較が通ってしまいます: $out"
fi
echo "$out" | grep -q 四角 || xs_fail "日本語フォントがないときに四角の文字が見つかりません: $out"
e2e_pass "設定画面とバージョン情報 (日本語フォントがなければ失敗することも確認)"
