#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# VELKARO_BENCH=ON without Google Benchmark stops the configuration and says
# what is missing, instead of leaving the benchmarks out quietly.
# Usage: bench_option_check.sh SOURCE_DIR
set -uo pipefail
# shellcheck source=testlib.sh
source "$(dirname "$0")/testlib.sh"
src=$1
tree=$(mktemp -d) || tl_fail "no temporary folder"
trap 'rm -rf "$tree"' EXIT
out=$(cmake -S "$src" -B "$tree" -G Ninja -DVELKARO_BENCH=ON -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE 2>&1) &&
    tl_fail "VELKARO_BENCH=ON configures without Google Benchmark"
grep -q 'VELKARO_BENCH=ON needs Google Benchmark' <<<"$out" || tl_fail "the configuration fails for another reason: $out"
tl_pass "VELKARO_BENCH=ON without Google Benchmark: the configuration stops and names it"
