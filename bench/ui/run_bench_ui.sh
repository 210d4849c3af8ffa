#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the UI benchmark on a private Xvfb + openbox and prints medians.
#   run_bench_ui.sh BENCH_UI_TICK [benchmark options...]
set -euo pipefail
bench=$(realpath "$1"); shift
exec "$(dirname "$0")/../../tests/support/xserver/xrun.sh" --timeout 280 -- \
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
