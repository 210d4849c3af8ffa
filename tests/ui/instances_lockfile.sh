#!/usr/bin/env bash
# The lock file alone, where no X server decides (offscreen): with no
# XDG_RUNTIME_DIR and /tmp/velkaro-UID made first by another user, a second
# start still ends at once with status 0 while the first runs on, and the
# other user's folder is left as it was. Both starts share one namespace whose
# fallback places are private (private_places.sh).
#   instances_lockfile.sh VELKARO QUICK_EXIT_SECONDS
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velkaro=$(realpath "$1") quick=$2

unshare --user --map-root-user --mount --net true 2>/dev/null ||
    { echo "SKIP: 名前空間を作れないので実行できません (unshare --user --mount --net)" >&2; exit 77; }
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
    export QT_QPA_PLATFORM=offscreen QUIET_LINKS_STREAM=off
    unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
    "$here/quiet_links.sh" "$velkaro" &
    first=$!
    held() {
        for f in "$(getent passwd "$(id -u)" | cut -d: -f6)"/.cache/velkaro-*/velkaro.lock /tmp/velkaro-*/velkaro.lock; do
            [ -e "$f" ] && ! flock -n "$f" true && { lock=$f; return 0; }
        done
        return 1
    }
    for _ in $(seq 100); do held && break; sleep 0.1; done
    [ -n "$lock" ] || { echo "FAIL: 一つ目の起動がロックを取りません"; return 1; }
    began=$(date +%s%N)
    timeout 20 "$velkaro"; status=$?
    elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
    [ "$status" -eq 0 ] || { echo "FAIL: 二つ目の起動が終了コード $status で終わりました ($lock)"; return 1; }
    [ "$elapsed" -le $((quick * 1000)) ] || { echo "FAIL: 二つ目の起動に ${elapsed} ms かかりました"; return 1; }
    kill -0 "$first" 2>/dev/null || { echo "FAIL: 一つ目の velkaro が止まりました"; return 1; }
    [ -z "$(ls -A /tmp/velkaro-"$(id -u)")" ] || { echo "FAIL: 他人のフォルダに書きました"; return 1; }
    kill -TERM "$first"; wait "$first"
    echo "hostile /tmp folder: lock in $lock; a second start ended with 0 after ${elapsed} ms"
}
export -f inside
export here velkaro quick dir
# The namespace has its own /tmp: enter the work folder (under the old one) first.
cd "$dir/work" || exit 1
PRIVATE_PLACES_DIR=$dir unshare --user --map-root-user --mount --net \
    bash "$here/private_places.sh" --hostile-tmp "$foreign" bash -c inside || exit 1
echo "1 passed, 0 failed"
