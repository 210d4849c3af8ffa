#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A test that cannot run skips on a developer's machine and fails under
# CI=true, naming what was missing: tl_skip of the shell tests and
# VELKARO_SKIP of the QtTest ones (SKIP_PROBE is a QtTest that needs it).
# Usage: ci_skips_fail.sh SKIP_PROBE
set -uo pipefail
# shellcheck source=testlib.sh
source "$(dirname "$0")/testlib.sh"
probe=$1
reason="the probe's missing part"
# case: CI value, command kind, expected exit status, expected word
for case in "unset shell 77 SKIP" "true shell 1 FAIL" "false shell 77 SKIP" \
            "unset qtest 0 SKIP" "true qtest 1 FAIL"; do
    read -r ci kind status word <<<"$case"
    environment=(env -u CI)
    [ "$ci" = unset ] || environment=(env CI="$ci")
    if [ "$kind" = shell ]; then
        out=$("${environment[@]}" bash "$TL_LIB" tl_skip "$reason" 2>&1)
    else
        out=$("${environment[@]}" "$probe" 2>&1)
    fi
    got=$?
    [ "$got" = "$status" ] || tl_fail "CI=$ci, $kind: exit status $got ($status expected): $out"
    grep -q "^$word.*$reason" <<<"$out" || tl_fail "CI=$ci, $kind: no $word line naming \"$reason\": $out"
    echo "CI=$ci, $kind: $word, exit $got"
done
tl_pass "skips skip, and fail under CI=true"
