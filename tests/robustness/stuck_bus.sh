#!/usr/bin/env bash
# The system bus daemon is stopped: it takes connections but never answers
# them. Start-up must still show the strip, within the lookup's budget rather
# than never, and the menu's exit must end the program at once.
#
# Usage: stuck_bus.sh VELKARO
# No -e: the X session's exit trap tolerates no errexit; every step checks itself.
set -uo pipefail
VELKARO=$1
RB_DIR=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$RB_DIR/../e2e
# shellcheck source=../e2e/e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
e2e_enter_namespaces "$@"

XS_TIMEOUT=90
# shellcheck source=../support/xserver/xsession.sh
source "$RB_DIR/../support/xserver/xsession.sh"
# shellcheck source=robust_common.sh
source "$RB_DIR/robust_common.sh"
command -v dbus-daemon >/dev/null || xs_skip "dbus-daemon がありません (パッケージ dbus-daemon)"
xs_start --grey
e2e_make_link

work=$XS_DIR/work
mkdir -p "$work" || xs_fail "作業フォルダを作れません"
cat >"$work/bus.conf" <<CONF || xs_fail "バスの設定を書けません"
<busconfig>
<type>system</type>
<listen>unix:path=$work/bus</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow own="*"/></policy>
</busconfig>
CONF
xs_spawn dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile
bus_pid=$XS_LAST_PID
xs_wait_for 10 test -S "$work/bus" || xs_fail "バスのデーモンが起動しません"
kill -STOP "$bus_pid" || xs_fail "バスのデーモンを止められません"

gone() { [ ! -e "/proc/$E2E_VELKARO_PID" ] || grep -q '^State:.*Z' "/proc/$E2E_VELKARO_PID/status"; }
ended_cleanly() {  # exit status 0: no sanitizer report at exit either
    wait "$E2E_VELKARO_PID"
    local status=$?
    [ "$status" = 0 ] || xs_fail "終了コード $status: $(tail -n 20 "$E2E_VELKARO_LOG")"
}

e2e_write_config "$work" KB KB 7500 450
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
e2e_start_velkaro "$work"
e2e_wait_strip 30 "$work/start.ppm" || xs_fail "止まったバスで帯が出ません"
rb_menu_exit gone
xs_wait_for 5 gone || xs_fail "止まったバスのもとで終了しません"
ended_cleanly
kill -CONT "$bus_pid"
echo "PASS: 止まったシステムバスでも起動して帯を出し、すぐに終了します"
exit 0
