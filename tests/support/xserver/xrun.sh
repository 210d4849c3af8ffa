#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one command inside a private X session and returns its exit status.
#   xrun.sh [--grey] [--size WxH] [--no-wm] [--timeout SECONDS] -- COMMAND [ARGS...]
# The options are xs_start's (tests/support/testlib.sh). Exit 77 means skipped (no Xvfb);
# under CI=true that fails instead (exit 1).
set -uo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1"); shift
done
[ "${1:-}" = "--" ] || { echo "usage: xrun.sh [options] -- command..." >&2; exit 2; }
shift
xs_start "${options[@]}"
"$@"
