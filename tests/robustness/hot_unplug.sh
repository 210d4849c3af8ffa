#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The watched adapter is unplugged while the program runs: it must not crash,
# both values must fall to "0.00" within two ticks, a refresh must find the
# adapter gone (the adapter list's error box), and once another link is made,
# a refresh and apply must bring the meter back on it.
#
# Usage: hot_unplug.sh VELKARO
# No -e: every step checks itself and says what failed.
set -uo pipefail
VELKARO=$1
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
e2e_session --grey --timeout 110

work=$E2E_WORK
tl_config KB KB 7500 450 >"$work/config.ini"
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$work/start.ppm"

# Idle link, IPv6 off: after the first ticks both values read 0.00. Keep that picture.
E2E_ZERO=$work/zero.values
e2e_wait_idle 20 "$work/idle.ppm" || tl_fail "the bars do not fall to 0 without traffic"
# One tick more, by the clock: the first idle tick may still count the bytes the
# link carried as it came up (a bar too short to see), the next one does not.
sleep 1.2
e2e_shot "$work/idle.ppm"
python3 "$E2E_DIR/strip_read.py" values "$work/idle.ppm" "$E2E_ZERO" || tl_fail "cannot read the value texts"

stream() {  # both ways over the link whose ends have the addresses $1 (here) and $2 (peer)
    xs_spawn nsenter --target "$TL_PEER" --net -- python3 "$E2E_DIR/pacer.py" \
        --sink "$2:9000" --to "$1:9000" --rate 300000 --seconds 30 2>>"$work/pacer.log"
    # Each ends with an error once its link is deleted; that is expected here.
    xs_spawn python3 "$E2E_DIR/pacer.py" --sink "$1:9000" --to "$2:9000" --rate 120000 --seconds 30 \
        2>>"$work/pacer.log"
}
metering() { ! e2e_strip_zero && [ "$(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm" | tr ' ' '\n' | grep -c '^0$')" = 0 ]; }

stream 192.0.2.1 192.0.2.2
tl_wait_for 10 metering || tl_fail "the bars do not move with traffic"
echo "ok: bars with traffic $(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm")"

# Unplug: both values 0.00 and both bars 0 within two ticks (plus a screenshot's time).
ip link del vk0 || tl_fail "cannot delete vk0"
tl_within_ms 2400 e2e_strip_zero || tl_fail "not 0.00 within two ticks of the unplug"
sleep 1.1  # a check that it stays: the next tick, by the clock, still shows 0.00
e2e_alive
e2e_strip_zero || tl_fail "does not stay at 0.00 after the unplug"
echo "ok: unplugged, 0.00 / 0.00, bars 0"

# Refresh finds no adapter: the adapter list says so in its error box.
e2e_open_settings
e2e_click_dialog 847 6187  # 更新
box=$(e2e_message_box 10) || tl_fail "a refresh without adapters shows no error box"
echo "ok: error box on refresh ($(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: //p'))"
[ -n "${E2E_KEEP:-}" ] && e2e_shot "$E2E_KEEP/box.ppm"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
tl_wait_for 15 bash -c "! xdotool search --onlyvisible --name '^Velkaro$' | grep -qx '$box'" ||
    tl_fail "the error box does not close"
e2e_alive

# Plug another link in, refresh (it is the first and only entry, so chosen) and apply.
ip link add vk2 type veth peer name vk3 netns "$TL_PEER" || tl_fail "cannot make vk2"
{ ip addr add 198.51.100.1/24 dev vk2 && ip link set vk2 up &&
    tl_in_peer ip addr add 198.51.100.2/24 dev vk3 && tl_in_peer ip link set vk3 up; } ||
    tl_fail "cannot set up vk2"
e2e_click_dialog 847 6187  # 更新
# A check that no box shows: two seconds, far longer than a refresh takes. The
# apply below is handled after the refresh, in the order of the clicks.
if box=$(e2e_message_box 2); then
    tl_fail "the refresh showed an error box although a new link is there"
fi
e2e_click_dialog 4687 6187  # 設定
tl_wait_for 15 bash -c "! xdotool search --onlyvisible --name '通信詳細' | grep -q ." || tl_fail "apply does not close the dialog"

stream 198.51.100.1 198.51.100.2
tl_wait_for 10 metering || tl_fail "the meter does not move on the new link"
echo "ok: bars on the new link $(python3 "$E2E_DIR/strip.py" bars "$XS_DIR/zero-check.ppm")"
e2e_alive
grep -q $'^getUnit=KB\r$' "$work/config.ini" || tl_fail "apply did not write config.ini"
tl_pass "unplugged without a crash, 0.00, and metering on again on the new link"
