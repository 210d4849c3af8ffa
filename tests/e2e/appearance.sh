#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a mid-grey desktop the strip shows only its red and blue columns, their
# texts, the two caption tiles and the orange corner: every black pixel of its
# background is cut out. Runs with no traffic, so that both bars fall to 0.
#
# Usage: appearance.sh VELKARO
set -euo pipefail
VELKARO=$1
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
e2e_session --grey --timeout 90

work=$E2E_WORK
tl_config KB KB 7500 450 >"$work/config.ini"
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$work/shot.ppm"

# The first tick counts from 0 and fills both bars; the idle ones after it empty them.
e2e_wait_idle 20 "$work/shot.ppm" || tl_fail "the bars do not fall to 0: $(python3 "$E2E_DIR/strip.py" bars "$work/shot.ppm")"
e2e_alive
python3 "$E2E_DIR/strip.py" appearance "$work/shot.ppm" || {
    cp "$work/shot.ppm" "${E2E_KEEP_FAILED:-/tmp}/velkaro-appearance-failed.ppm" 2>/dev/null || true
    tl_fail "the strip does not look as it should"
}
tl_pass "the strip's background is cut out"
