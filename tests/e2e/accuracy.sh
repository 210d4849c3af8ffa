#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The number on the screen is the number the kernel counted. Runs the real
# program in a network namespace whose one adapter is vk0, paces a stream into
# vk0 and another out of it, and each second reads both bars off a screenshot
# (pixels x 15 / 10 units) next to vk0's kernel counters.
#
# Usage: accuracy.sh VELKARO UNIT RX_BYTES_PER_S TX_BYTES_PER_S
set -euo pipefail
VELKARO=$1 UNIT=$2 RX_RATE=$3 TX_RATE=$4
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
e2e_session --grey --timeout 110

work=$E2E_WORK
tl_config "$UNIT" "$UNIT" 7500 450 >"$work/config.ini"
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$work/start.ppm"

samples=15
stream_seconds=$((samples + 8))
xs_spawn nsenter --target "$TL_PEER" --net -- python3 "$E2E_DIR/pacer.py" \
    --sink 192.0.2.2:9000 --to 192.0.2.1:9000 --rate "$RX_RATE" --seconds "$stream_seconds"
xs_spawn python3 "$E2E_DIR/pacer.py" \
    --sink 192.0.2.1:9000 --to 192.0.2.2:9000 --rate "$TX_RATE" --seconds "$stream_seconds"
# Sampling starts once both bars stand above 0 (a tick has counted the
# stream); the first sample's bars, which may hold a part of a second, are
# not compared (strip.py verdict compares each sample with the one before).
_metering() { e2e_shot "$work/metering.ppm" && python3 "$E2E_DIR/strip.py" bars "$work/metering.ppm" | grep -Eq '^[1-9][0-9]* [1-9][0-9]*$'; }
tl_wait_for 15 _metering || tl_fail "the bars do not rise with the streams"

stats=/sys/class/net/vk0/statistics
start=$(date +%s%N)
for i in $(seq 0 $((samples - 1))); do
    now=$(date +%s%N)
    printf '%s %s %s\n' "$(( (now - start) / 1000 ))" "$(cat $stats/rx_bytes)" "$(cat $stats/tx_bytes)" >"$work/counters.$i"
    import -window root -depth 8 "$work/shot.$i.ppm"
    next=$((start + (i + 1) * 1000000000))
    now=$(date +%s%N)
    # One sample a second is what is measured: the clock is the point here.
    [ "$now" -lt "$next" ] && sleep "$(( (next - now) / 1000000 ))e-3"
done
e2e_alive

for i in $(seq 0 $((samples - 1))); do
    heights=$(python3 "$E2E_DIR/strip.py" bars "$work/shot.$i.ppm") || tl_fail "no strip in sample $i"
    printf '%s %s\n' "$(cat "$work/counters.$i")" "$heights"
done >"$work/samples"
cat "$work/samples"
python3 "$E2E_DIR/strip.py" verdict "$UNIT" "$work/samples" || tl_fail "the shown values do not match the kernel's counters ($UNIT)"
tl_pass "$UNIT"
