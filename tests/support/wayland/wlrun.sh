#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one command as the user of a private Wayland session (sway headless,
# XWayland on) in namespaces of its own, and returns its exit status.
#   wlrun.sh VIRTUAL_POINTER [--scale N] [--size WxH] [--timeout SECONDS] -- COMMAND [ARGS...]
# The options are ws_start's (tests/support/testlib.sh).
set -uo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
tl_enter_namespaces "$@"
WS_VIRTUAL_POINTER=$(realpath "$1")
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1"); shift
done
[ "${1:-}" = "--" ] || { echo "usage: wlrun.sh VIRTUAL_POINTER [options] -- command..." >&2; exit 2; }
shift
WS_CARRY=$(realpath "$1")
tl_make_link || tl_fail "cannot make the link"
ws_start "${options[@]}"
ws_user "$@"
