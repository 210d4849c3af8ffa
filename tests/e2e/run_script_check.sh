#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `bash scripts/run` as a user runs it, in this checkout, under Xvfb: it
# builds and starts the meter, which ends through its menu and writes its
# config.ini in BUILD/run; the checkout's git status is as it was before.
# It builds the program once more (scripts/run configures its tree without
# tests), so CI runs it as a step of its own, not CTest.
# Usage: run_script_check.sh [BUILD]   (default build-run, beside build)
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
top=$TL_TOP
cd "$top" || tl_fail "cannot enter $top"  # where a user types it
command -v git >/dev/null || tl_skip "no git"
git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 || tl_skip "$top is not a git checkout"
build=$(realpath -m "${1:-$top/build-run}")
before=$(git -C "$top" status --porcelain)

# Long enough for scripts/run's build on two cores.
xs_start --grey --timeout 1500
xs_spawn bash "$top/scripts/run" "$build" >"$XS_DIR/run.log" 2>&1
E2E_VELKARO_PID=$XS_LAST_PID E2E_VELKARO_LOG=$XS_DIR/run.log
exec_is_meter() { [ "$(readlink "/proc/$E2E_VELKARO_PID/exe")" = "$build/src/ui/velkaro" ]; }
tl_wait_for 1400 exec_is_meter || tl_fail "scripts/run does not start the meter: $(tail -n 30 "$E2E_VELKARO_LOG")"
e2e_wait_strip 60 "$XS_DIR/shot.ppm"
e2e_menu_exit e2e_gone
e2e_ended_cleanly

[ -f "$build/run/config.ini" ] || tl_fail "no config.ini in $build/run after the exit"
[ ! -e "$top/config.ini" ] || tl_fail "scripts/run left a config.ini in the checkout"
after=$(git -C "$top" status --porcelain)
[ "$after" = "$before" ] || tl_fail "scripts/run changed the checkout: $(diff <(echo "$before") <(echo "$after"))"
tl_pass "scripts/run: the meter ran in $build/run, and the checkout is as git had it"
