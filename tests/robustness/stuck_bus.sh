#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The system bus daemon is stopped: it takes connections but never answers
# them. Start-up must still show the strip, within the lookup's budget rather
# than never, and the menu's exit must end the program at once.
#
# Usage: stuck_bus.sh VELKARO
# No -e: every step checks itself and says what failed.
set -uo pipefail
VELKARO=$1
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
command -v dbus-daemon >/dev/null || tl_skip "no dbus-daemon (package dbus-daemon)"
e2e_session --grey --timeout 90

work=$E2E_WORK
cat >"$work/bus.conf" <<CONF || tl_fail "cannot write the bus configuration"
<busconfig>
<type>system</type>
<listen>unix:path=$work/bus</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow own="*"/></policy>
</busconfig>
CONF
xs_spawn dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile
bus_pid=$XS_LAST_PID
tl_wait_for 10 test -S "$work/bus" || tl_fail "the bus daemon does not start"
kill -STOP "$bus_pid" || tl_fail "cannot stop the bus daemon"

tl_config KB KB 7500 450 >"$work/config.ini"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
e2e_start_velkaro "$work"
e2e_wait_strip 30 "$work/start.ppm"
e2e_menu_exit e2e_gone
tl_wait_for 5 e2e_gone || tl_fail "does not end with the system bus stopped"
e2e_ended_cleanly
kill -CONT "$bus_pid"
tl_pass "starts, shows the strip and ends at once with the system bus stopped"
