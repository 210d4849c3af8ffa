#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One instance per user on one X server (Xvfb + openbox): ten starts at once
# map exactly one strip and the other nine end with status 0 in time; a holder
# killed with SIGKILL leaves a stale lock that the next start takes. The same
# holds when the starts differ in XDG_RUNTIME_DIR and in how they name the
# display. A screen the server lacks (":N.7") gets the Japanese message.
# Each program runs in a network namespace of its own with quiet veth links.
#   instances_x11.sh VELKARO QUICK_EXIT_SECONDS
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") quick=$2
export TL_STREAM=off

tl_need_namespaces
xs_start --timeout 100
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"

start_velkaro() { tl_spawn_linked "$velkaro"; }
strips() { xdotool search --onlyvisible --classname velkaro 2>/dev/null | wc -l; }
running() { local n=0 p; for p in "$@"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done; echo "$n"; }

# Ten at once.
pids=()
began=$(date +%s%N)
for _ in $(seq 10); do
    start_velkaro
    pids+=("$XS_LAST_PID")
done
at_most_one() { [ "$(running "${pids[@]}")" -le 1 ]; }
tl_wait_for "$quick" at_most_one
elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$(running "${pids[@]}")" -eq 1 ] ||
    tl_fail "$(running "${pids[@]}") of ${#pids[@]} still run after ${quick} s (${elapsed} ms)"
holder=
for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then
        holder=$p
    else
        wait "$p"; status=$?
        [ "$status" -eq 0 ] || tl_fail "a start after the first ended with status $status"
    fi
done
xs_wait_window 30 --classname velkaro >/dev/null || tl_fail "the one left maps no window"
sleep 0.5  # a check that no second strip maps: half a second for a late one to show
[ "$(strips)" -eq 1 ] || tl_fail "$(strips) windows are mapped (1 expected)"
echo "ten starts: one strip, nine ended with 0 after ${elapsed} ms"

# Kill the holder outright, then start again: the stale lock is taken over.
program=$(pgrep -P "$holder" -x velkaro) || tl_fail "no running velkaro found"
kill -KILL "$program"
tl_wait_exit 10 "$holder" || tl_fail "does not end after SIGKILL"
no_strip() { [ "$(strips)" -eq 0 ]; }
tl_wait_for 10 no_strip || tl_fail "the window of the velkaro killed with SIGKILL stays"
start_velkaro
again=$XS_LAST_PID
xs_wait_window 30 --classname velkaro >/dev/null || tl_fail "started again, it maps no window"
start_velkaro
third=$XS_LAST_PID
tl_wait_exit "$quick" "$third" || tl_fail "the third start does not end within ${quick} s"
wait "$third"; status=$?
[ "$status" -eq 0 ] || tl_fail "the third start ended with status $status"
kill -0 "$again" 2>/dev/null || tl_fail "the velkaro started again stopped"
[ "$(strips)" -eq 1 ] || tl_fail "$(strips) windows are mapped (1 expected)"
echo "killed holder: taken over; a further start ended with 0"

# The server decides, not the environment: ten at once again, with every other
# one lacking XDG_RUNTIME_DIR (its fallback places private and /tmp/velkaro-UID
# another user's, so no two of those share a lock file) and the display named
# three ways. Then the holder is killed and taken over by a start without it.
kill -TERM "$again"
tl_wait_exit 10 "$again" || tl_fail "velkaro does not end"
tl_wait_for 10 no_strip || tl_fail "the window of the ended velkaro stays"
if [ "$(id -u)" = 0 ]; then
    foreign=$XS_DIR/foreign
    mkdir -m 0777 "$foreign" && chown 65534:65534 "$foreign" || tl_fail "cannot make another user's folder"
else
    foreign=/usr  # root's: a user namespace shows it as nobody's
fi
n=${DISPLAY#:}
names=(":$n" ":$n.0" "unix:$n")
start_bare() {
    xs_spawn env -u XDG_RUNTIME_DIR DISPLAY="$1" TL_PLACES_DIR="$XS_DIR" \
        unshare --user --map-root-user --mount --net \
        bash "$TL_LIB" tl_private_places --hostile-tmp "$foreign" bash "$TL_LIB" tl_run_linked "$velkaro"
}
pids=()
began=$(date +%s%N)
for i in $(seq 0 9); do
    if [ $((i % 2)) = 1 ]; then start_bare "${names[i % 3]}"; else DISPLAY=${names[i % 3]} start_velkaro; fi
    pids+=("$XS_LAST_PID")
done
tl_wait_for "$quick" at_most_one
elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$(running "${pids[@]}")" -eq 1 ] ||
    tl_fail "$(running "${pids[@]}") of ${#pids[@]} starts in differing environments still run after ${quick} s"
for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then
        holder=$p
    else
        wait "$p"; status=$?
        [ "$status" -eq 0 ] || tl_fail "a start in a differing environment ended with status $status"
    fi
done
xs_wait_window 30 --classname velkaro >/dev/null || tl_fail "the one left maps no window"
sleep 0.5  # a check that no second strip maps: half a second for a late one to show
[ "$(strips)" -eq 1 ] || tl_fail "starts in differing environments mapped $(strips) windows (1 expected)"
echo "ten starts, environments differing: one strip, nine ended with 0 after ${elapsed} ms"

program=$(pgrep -P "$holder" -x velkaro) || tl_fail "no running velkaro found"
kill -KILL "$program"
tl_wait_exit 10 "$holder" || tl_fail "does not end after SIGKILL"
tl_wait_for 10 no_strip || tl_fail "the window of the velkaro killed with SIGKILL stays"
start_bare "unix:$n"
again=$XS_LAST_PID
xs_wait_window 30 --classname velkaro >/dev/null || tl_fail "started again without XDG_RUNTIME_DIR, it maps no window"
DISPLAY=":$n.0" start_velkaro
third=$XS_LAST_PID
tl_wait_exit "$quick" "$third" || tl_fail "a start with XDG_RUNTIME_DIR does not end within ${quick} s"
wait "$third"; status=$?
[ "$status" -eq 0 ] || tl_fail "a start with XDG_RUNTIME_DIR ended with status $status"
kill -0 "$again" 2>/dev/null || tl_fail "the velkaro running without XDG_RUNTIME_DIR stopped"
[ "$(strips)" -eq 1 ] || tl_fail "$(strips) windows are mapped (1 expected)"
echo "killed holder, no XDG_RUNTIME_DIR: taken over; a start with it ended with 0"

# A screen the live server does not have: the same message as any display
# that cannot be used, and status 1, before Qt could abort.
message=$(DISPLAY=":$n.7" timeout 20 "$velkaro" 2>&1 >/dev/null); status=$?
[ "$status" -eq 1 ] || tl_fail "DISPLAY=:$n.7 ended with status $status: $message"
grep -q "X ディスプレイに接続できません: :$n.7" <<<"$message" ||
    tl_fail "DISPLAY=:$n.7 gives another message: $message"
echo "DISPLAY=:$n.7: the Japanese message, status 1"
echo "1 passed, 0 failed"
