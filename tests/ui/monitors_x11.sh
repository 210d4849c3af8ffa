#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A monitor removed while the strip runs on it, on a real X server (Xvfb with
# two RandR monitors): the strip comes back whole onto the one left, at once,
# with and without a window manager; config.ini keeps its value.
#   monitors_x11.sh VELKARO WM   (WM: openbox, or none)
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
VELKARO=$(realpath "$1") wm=$2
tl_enter_namespaces "$@"
e2e_session --grey --size 2048x768 --wm "$wm"
xrandr --setmonitor left 1024/271x768/203+0+0 screen >/dev/null &&
    xrandr --setmonitor right 1024/271x768/203+1024+0 none >/dev/null || tl_fail "cannot make two monitors"

# The strip at 1500, 30 (on the right monitor).
tl_config KB KB 22500 450 >"$E2E_WORK/config.ini"
cp "$E2E_WORK/config.ini" "$E2E_WORK/config.before"
e2e_start_velkaro "$E2E_WORK"
shot=$XS_DIR/shot.ppm
at() { e2e_shot "$shot" && [ "$(python3 "$E2E_DIR/strip.py" locate "$shot")" = "$1 $2" ]; }
tl_wait_for 30 at 1500 30 || tl_fail "the strip is not at 1500,30 (seen: $(python3 "$E2E_DIR/strip.py" locate "$shot"))"

xrandr --delmonitor right >/dev/null || tl_fail "cannot remove the right monitor"
# Whole on the left monitor, as near as it can stand: 1024 - 68.
tl_wait_for 30 at 956 30 || tl_fail "the strip is not back at 956,30 (seen: $(python3 "$E2E_DIR/strip.py" locate "$shot"))"
e2e_wait_idle 30 "$shot" || tl_fail "the bars do not come down"
python3 "$E2E_DIR/strip.py" appearance "$shot" || tl_fail "the strip is not whole"
cmp -s "$E2E_WORK/config.ini" "$E2E_WORK/config.before" || tl_fail "config.ini changed before a save"
e2e_alive
tl_pass "the strip comes back whole when its monitor goes"
