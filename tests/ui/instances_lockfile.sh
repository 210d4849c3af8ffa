#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lock file alone, where no X server decides (offscreen): with no
# XDG_RUNTIME_DIR and /tmp/velkaro-UID made first by another user, a second
# start still ends at once with status 0 while the first runs on, and the
# other user's folder is left as it was. Both starts share one namespace whose
# fallback places are private (tl_private_places).
#   instances_lockfile.sh VELKARO QUICK_EXIT_SECONDS
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1") quick=$2

tl_need_namespaces --mount
dir=$(mktemp -d "${TMPDIR:-/tmp}/instances-lockfile.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/work" || exit 1
# Another user's folder: one we give away as root, else one of root's, which a
# user namespace shows as nobody's.
if [ "$(id -u)" = 0 ]; then
    foreign=$dir/foreign
    mkdir -m 0777 "$foreign" && chown 65534:65534 "$foreign" || exit 1
else
    foreign=/usr
fi

inside() {
    local first began status elapsed lock= f
    export QT_QPA_PLATFORM=offscreen TL_STREAM=off
    unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
    bash "$TL_LIB" tl_run_linked "$velkaro" &
    first=$!
    held() {
        for f in "$(getent passwd "$(id -u)" | cut -d: -f6)"/.cache/velkaro-*/velkaro.lock /tmp/velkaro-*/velkaro.lock; do
            [ -e "$f" ] && ! flock -n "$f" true && { lock=$f; return 0; }
        done
        return 1
    }
    for _ in $(seq 100); do held && break; sleep 0.1; done
    [ -n "$lock" ] || tl_fail "the first start takes no lock"
    began=$(date +%s%N)
    timeout 20 "$velkaro"; status=$?
    elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
    [ "$status" -eq 0 ] || tl_fail "the second start ended with status $status ($lock)"
    [ "$elapsed" -le $((quick * 1000)) ] || tl_fail "the second start took ${elapsed} ms"
    kill -0 "$first" 2>/dev/null || tl_fail "the first velkaro stopped"
    [ -z "$(ls -A /tmp/velkaro-"$(id -u)")" ] || tl_fail "it wrote into the other user's folder"
    kill -TERM "$first"; wait "$first"
    echo "hostile /tmp folder: lock in $lock; a second start ended with 0 after ${elapsed} ms"
}
export -f inside
export TL_LIB velkaro quick
# The namespace has its own /tmp: enter the work folder (under the old one) first.
cd "$dir/work" || exit 1
TL_PLACES_DIR=$dir unshare --user --map-root-user --mount --net \
    bash "$TL_LIB" tl_private_places --hostile-tmp "$foreign" bash -c 'source "$TL_LIB"; inside' || exit 1
echo "1 passed, 0 failed"
