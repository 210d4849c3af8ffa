# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The one library of the shell tests: every test script sources this file and
# nothing else. It loads the parts, each of one concern:
#
#   here                          reporting (tl_fail, tl_skip, tl_pass), waits, config.ini text
#   netns/netns.sh                namespaces of the test's own and the veth link the program watches
#   xserver/xsession.sh           a private X session: Xvfb on a drawn display, a window manager, a session bus
#   wayland/sway_session.sh       a private Wayland session: sway headless with XWayland, a virtual pointer
#   ../e2e/e2e_common.sh          the real program started, watched, worked through its strip and menu
#                                 (beside strip.py, which reads the strip off screenshots)
#
# TL_LIB is this file, TL_TOP the source tree. Run as a command, the library
# runs one of its functions in a fresh bash (for unshare, which needs a program):
#   bash testlib.sh FUNCTION [ARGS...]
#
#   tl_fail MESSAGE / tl_skip MESSAGE
#       Print MESSAGE and exit 1, or exit 77 (CTest's skip code in this tree).
#       With CI=true tl_skip fails instead (exit 1): CI allows no skip, so a
#       test that cannot run there says what was missing and fails.
#   tl_pass MESSAGE
#       Print MESSAGE and exit 0; the EXIT trap of an X session stops it.
#   tl_wait_for SECONDS COMMAND [ARGS...]
#       Retries COMMAND every 0.1 s until it succeeds (one try at least);
#       returns 1 after SECONDS.
#   tl_within_ms MS COMMAND [ARGS...]
#       The same with a deadline in milliseconds from the call.
#   tl_wait_exit SECONDS PID
#       Waits until PID has ended; returns 1 if it still runs after SECONDS.
#   tl_config SENDUNIT GETUNIT X Y [LINE...]
#       Prints config.ini as the program writes it: CR LF between the lines and
#       none after the last; each LINE is added after the position.

TL_LIB=$(realpath "${BASH_SOURCE[0]}")
TL_SUPPORT=${TL_LIB%/*}
TL_TOP=$(cd "$TL_SUPPORT/../.." && pwd)

tl_fail() { echo "FAIL: $*" >&2; exit 1; }
tl_skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: cannot run, and CI=true allows no skip: $*" >&2
        exit 1
    fi
    echo "SKIP: $*" >&2
    exit 77
}
tl_pass() { echo "PASS: $*"; exit 0; }

tl_wait_for() {
    local seconds=$1; shift
    local tries=$((seconds * 10))
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

tl_within_ms() {
    local deadline=$(( $(date +%s%N) / 1000000 + $1 )); shift
    until "$@" >/dev/null 2>&1; do
        [ $(( $(date +%s%N) / 1000000 )) -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

_tl_gone() { ! kill -0 "$1" 2>/dev/null; }
tl_wait_exit() { tl_wait_for "$1" _tl_gone "$2"; }

tl_config() {
    local text="sendUnit=$1"$'\r\n'"getUnit=$2"$'\r\n'"WindowX=$3"$'\r\n'"WindowY=$4"
    shift 4
    local line
    for line in "$@"; do text+=$'\r\n'"$line"; done
    printf '%s' "$text"
}

# shellcheck source=netns/netns.sh
source "$TL_SUPPORT/netns/netns.sh"
# shellcheck source=xserver/xsession.sh
source "$TL_SUPPORT/xserver/xsession.sh"
# shellcheck source=wayland/sway_session.sh
source "$TL_SUPPORT/wayland/sway_session.sh"
# shellcheck source=../e2e/e2e_common.sh
source "$TL_TOP/tests/e2e/e2e_common.sh"

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    "$@"
fi
