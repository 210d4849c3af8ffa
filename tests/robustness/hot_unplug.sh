#!/usr/bin/env bash
# The watched adapter is unplugged while the program runs: it must not crash,
# both values must fall to "0.00" within two ticks, a refresh must find the
# adapter gone (the adapter list's error box), and once another link is made,
# a refresh and apply must bring the meter back on it.
#
# Usage: hot_unplug.sh VELKARO
# No -e: the X session's exit trap tolerates no errexit; every step checks itself.
set -uo pipefail
VELKARO=$1
RB_DIR=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$RB_DIR/../e2e
# shellcheck source=../e2e/e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
e2e_enter_namespaces "$@"

XS_TIMEOUT=110
# shellcheck source=../support/xserver/xsession.sh
source "$RB_DIR/../support/xserver/xsession.sh"
# shellcheck source=robust_common.sh
source "$RB_DIR/robust_common.sh"
xs_start --grey
e2e_make_link

work=$XS_DIR/work
mkdir -p "$work" || xs_fail "作業フォルダを作れません"
e2e_write_config "$work" KB KB 7500 450
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$work/start.ppm"

# Idle link, IPv6 off: after the first ticks both values read 0.00. Keep that picture.
RB_ZERO=$work/zero.values
idle() { rb_shot "$work/idle.ppm" && [ "$(python3 "$E2E_DIR/strip.py" bars "$work/idle.ppm")" = "0 0" ]; }
xs_wait_for 20 idle || xs_fail "無通信でもバーが 0 になりません"
sleep 1.2  # one more tick, so the picture is a settled one
rb_shot "$work/idle.ppm"
python3 "$RB_DIR/strip_read.py" values "$work/idle.ppm" "$RB_ZERO" || xs_fail "値の画像を取れません"

stream() {  # both ways over the link whose ends have the addresses $1 (here) and $2 (peer)
    xs_spawn nsenter --target "$E2E_PEER" --net -- python3 "$E2E_DIR/pacer.py" \
        --sink "$2:9000" --to "$1:9000" --rate 300000 --seconds 30 2>>"$work/pacer.log"
    # Each ends with an error once its link is deleted; that is expected here.
    xs_spawn python3 "$E2E_DIR/pacer.py" --sink "$1:9000" --to "$2:9000" --rate 120000 --seconds 30 \
        2>>"$work/pacer.log"
}
metering() { ! rb_strip_zero && [ "$(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm" | tr ' ' '\n' | grep -c '^0$')" = 0 ]; }

stream 192.0.2.1 192.0.2.2
xs_wait_for 10 metering || xs_fail "通信を流してもバーが動きません"
echo "ok: 通信中のバー $(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm")"

# Unplug: both values 0.00 and both bars 0 within two ticks (plus a screenshot's time).
ip link del vk0 || xs_fail "vk0 を消せません"
rb_within_ms 2400 rb_strip_zero || xs_fail "アダプタを抜いて 2 回の更新のうちに 0.00 になりません"
sleep 1.1
e2e_alive
rb_strip_zero || xs_fail "アダプタを抜いたあと 0.00 のままになりません"
echo "ok: 抜いたあと 0.00 / 0.00、バー 0"

# Refresh finds no adapter: the adapter list says so in its error box.
rb_open_settings
rb_click_dialog 847 6187  # 更新
box=$(rb_message_box 10) || xs_fail "アダプタのない更新でエラーの箱が出ません"
echo "ok: 更新でエラーの箱 ($(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: //p'))"
[ -n "${RB_KEEP:-}" ] && rb_shot "$RB_KEEP/box.ppm"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
xs_wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Velkaro$' | grep -qx '$box'" ||
    xs_fail "エラーの箱が閉じません"
e2e_alive

# Plug another link in, refresh (it is the first and only entry, so chosen) and apply.
ip link add vk2 type veth peer name vk3 netns "$E2E_PEER" || xs_fail "vk2 を作れません"
{ ip addr add 198.51.100.1/24 dev vk2 && ip link set vk2 up &&
    e2e_in_peer ip addr add 198.51.100.2/24 dev vk3 && e2e_in_peer ip link set vk3 up; } ||
    xs_fail "vk2 を設定できません"
rb_click_dialog 847 6187  # 更新
sleep 0.5
if box=$(rb_message_box 1); then
    xs_fail "新しいリンクがあるのに更新がエラーの箱を出しました"
fi
rb_click_dialog 4687 6187  # 設定
xs_wait_for 5 bash -c "! xdotool search --onlyvisible --name '通信詳細' | grep -q ." || xs_fail "設定でダイアログが閉じません"

stream 198.51.100.1 198.51.100.2
xs_wait_for 10 metering || xs_fail "新しいリンクでメーターが動きません"
echo "ok: 新しいリンクでバー $(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm")"
e2e_alive
grep -q $'^getUnit=KB\r$' "$work/config.ini" || xs_fail "設定で config.ini が書かれていません"
echo "PASS: 抜いても落ちず 0.00 になり、新しいリンクで動き続けます"
