#!/usr/bin/env bash
# On a mid-grey desktop the strip shows only its red and blue columns, their
# texts, the two caption tiles and the orange corner: every black pixel of its
# background is cut out. Runs with no traffic, so that both bars fall to 0.
#
# Usage: appearance.sh VELKARO
set -euo pipefail
VELKARO=$1
E2E_DIR=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
e2e_enter_namespaces "$@"

XS_TIMEOUT=90
# shellcheck source=../support/xserver/xsession.sh
source "$E2E_DIR/../support/xserver/xsession.sh"
xs_start --grey
e2e_make_link

work=$XS_DIR/work
mkdir -p "$work"
e2e_write_config "$work" KB KB 7500 450
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$work/shot.ppm"

# The first tick counts from 0 and fills both bars; the idle ones after it empty them.
idle() {
    import -window root -depth 8 "$work/shot.ppm" && [ "$(python3 "$E2E_DIR/strip.py" bars "$work/shot.ppm")" = "0 0" ]
}
xs_wait_for 20 idle || xs_fail "バーが 0 になりません: $(python3 "$E2E_DIR/strip.py" bars "$work/shot.ppm")"
e2e_alive
python3 "$E2E_DIR/strip.py" appearance "$work/shot.ppm" || {
    cp "$work/shot.ppm" "${E2E_KEEP_FAILED:-/tmp}/velkaro-appearance-failed.ppm" 2>/dev/null || true
    xs_fail "帯の見え方が違います"
}
e2e_pass "帯の背景は抜けています"
