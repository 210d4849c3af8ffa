#!/usr/bin/env bash
# Runs one command inside a private X session and returns its exit status.
#   xrun.sh [--grey] [--size WxH] [--no-wm] [--timeout SECONDS] -- COMMAND [ARGS...]
# The session's options are xs_start's (xsession.sh); --timeout is the hard
# limit for the whole run (default 120). Exit 77 means skipped (no Xvfb).
set -uo pipefail
source "$(dirname "$0")/xsession.sh"
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    if [ "$1" = "--timeout" ]; then XS_TIMEOUT=$2; shift 2; continue; fi
    options+=("$1"); shift
done
[ "${1:-}" = "--" ] || { echo "usage: xrun.sh [options] -- command..." >&2; exit 2; }
shift
xs_start "${options[@]}"
"$@"
