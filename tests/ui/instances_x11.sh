#!/usr/bin/env bash
# One instance per user on one X server (Xvfb + openbox): ten starts at once
# map exactly one strip and the other nine end with status 0 in time; a holder
# killed with SIGKILL leaves a stale lock that the next start takes. The same
# holds when the starts differ in XDG_RUNTIME_DIR and in how they name the
# display. A screen the server lacks (":N.7") gets the Japanese message.
# Each program runs in a network namespace of its own with quiet veth links.
#   instances_x11.sh VELKARO QUICK_EXIT_SECONDS
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/xserver/xsession.sh"
velkaro=$(realpath "$1") quick=$2
XS_TIMEOUT=100
export QUIET_LINKS_STREAM=off

unshare --user --map-root-user --net true 2>/dev/null ||
    xs_skip "ネットワーク名前空間を作れないので実行できません (unshare --user --net)"
xs_start
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || xs_fail "作業フォルダを作れません"

start_velkaro() { xs_spawn unshare --user --map-root-user --net "$here/quiet_links.sh" "$velkaro"; }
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
xs_wait_for "$quick" at_most_one
elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$(running "${pids[@]}")" -eq 1 ] ||
    xs_fail "${quick} 秒たっても ${#pids[@]} 個中 $(running "${pids[@]}") 個が動いています (${elapsed} ms)"
holder=
for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then
        holder=$p
    else
        wait "$p"; status=$?
        [ "$status" -eq 0 ] || xs_fail "二つ目以降の起動が終了コード $status で終わりました"
    fi
done
xs_wait_window 20 --classname velkaro >/dev/null || xs_fail "残った一つのウィンドウが現れません"
sleep 0.5
[ "$(strips)" -eq 1 ] || xs_fail "表示されたウィンドウが $(strips) 個あります (1 個のはず)"
echo "ten starts: one strip, nine ended with 0 after ${elapsed} ms"

# Kill the holder outright, then start again: the stale lock is taken over.
program=$(pgrep -P "$holder" -x velkaro) || xs_fail "動いている velkaro が見つかりません"
kill -KILL "$program"
xs_wait_exit 10 "$holder" || xs_fail "SIGKILL したのに終わりません"
no_strip() { [ "$(strips)" -eq 0 ]; }
xs_wait_for 10 no_strip || xs_fail "SIGKILL した velkaro のウィンドウが残っています"
start_velkaro
again=$XS_LAST_PID
xs_wait_window 20 --classname velkaro >/dev/null || xs_fail "再起動したのにウィンドウが現れません"
start_velkaro
third=$XS_LAST_PID
xs_wait_exit "$quick" "$third" || xs_fail "三つ目の起動が ${quick} 秒で終わりません"
wait "$third"; status=$?
[ "$status" -eq 0 ] || xs_fail "三つ目の起動が終了コード $status で終わりました"
kill -0 "$again" 2>/dev/null || xs_fail "再起動した velkaro が止まりました"
[ "$(strips)" -eq 1 ] || xs_fail "表示されたウィンドウが $(strips) 個あります (1 個のはず)"
echo "killed holder: taken over; a further start ended with 0"

# The server decides, not the environment: ten at once again, with every other
# one lacking XDG_RUNTIME_DIR (its fallback places private and /tmp/velkaro-UID
# another user's, so no two of those share a lock file) and the display named
# three ways. Then the holder is killed and taken over by a start without it.
kill -TERM "$again"
xs_wait_exit 10 "$again" || xs_fail "velkaro が終わりません"
xs_wait_for 10 no_strip || xs_fail "終了した velkaro のウィンドウが残っています"
if [ "$(id -u)" = 0 ]; then
    foreign=$XS_DIR/foreign
    mkdir -m 0777 "$foreign" && chown 65534:65534 "$foreign" || xs_fail "他人のフォルダを作れません"
else
    foreign=/usr  # root's: a user namespace shows it as nobody's
fi
n=${DISPLAY#:}
names=(":$n" ":$n.0" "unix:$n")
start_bare() {
    xs_spawn env -u XDG_RUNTIME_DIR DISPLAY="$1" PRIVATE_PLACES_DIR="$XS_DIR" \
        unshare --user --map-root-user --mount --net \
        "$here/private_places.sh" --hostile-tmp "$foreign" "$here/quiet_links.sh" "$velkaro"
}
pids=()
began=$(date +%s%N)
for i in $(seq 0 9); do
    if [ $((i % 2)) = 1 ]; then start_bare "${names[i % 3]}"; else DISPLAY=${names[i % 3]} start_velkaro; fi
    pids+=("$XS_LAST_PID")
done
xs_wait_for "$quick" at_most_one
elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$(running "${pids[@]}")" -eq 1 ] ||
    xs_fail "環境の違う ${#pids[@]} 個中 $(running "${pids[@]}") 個が ${quick} 秒後も動いています"
for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then
        holder=$p
    else
        wait "$p"; status=$?
        [ "$status" -eq 0 ] || xs_fail "環境の違う起動が終了コード $status で終わりました"
    fi
done
xs_wait_window 20 --classname velkaro >/dev/null || xs_fail "残った一つのウィンドウが現れません"
sleep 0.5
[ "$(strips)" -eq 1 ] || xs_fail "環境の違う起動でウィンドウが $(strips) 個あります (1 個のはず)"
echo "ten starts, environments differing: one strip, nine ended with 0 after ${elapsed} ms"

program=$(pgrep -P "$holder" -x velkaro) || xs_fail "動いている velkaro が見つかりません"
kill -KILL "$program"
xs_wait_exit 10 "$holder" || xs_fail "SIGKILL したのに終わりません"
xs_wait_for 10 no_strip || xs_fail "SIGKILL した velkaro のウィンドウが残っています"
start_bare "unix:$n"
again=$XS_LAST_PID
xs_wait_window 20 --classname velkaro >/dev/null || xs_fail "XDG_RUNTIME_DIR なしの再起動でウィンドウが現れません"
DISPLAY=":$n.0" start_velkaro
third=$XS_LAST_PID
xs_wait_exit "$quick" "$third" || xs_fail "XDG_RUNTIME_DIR ありの起動が ${quick} 秒で終わりません"
wait "$third"; status=$?
[ "$status" -eq 0 ] || xs_fail "XDG_RUNTIME_DIR ありの起動が終了コード $status で終わりました"
kill -0 "$again" 2>/dev/null || xs_fail "XDG_RUNTIME_DIR なしで動いている velkaro が止まりました"
[ "$(strips)" -eq 1 ] || xs_fail "表示されたウィンドウが $(strips) 個あります (1 個のはず)"
echo "killed holder, no XDG_RUNTIME_DIR: taken over; a start with it ended with 0"

# A screen the live server does not have: the same message as any display
# that cannot be used, and status 1, before Qt could abort.
message=$(DISPLAY=":$n.7" timeout 20 "$velkaro" 2>&1 >/dev/null); status=$?
[ "$status" -eq 1 ] || xs_fail "DISPLAY=:$n.7 で終了コード $status になりました: $message"
grep -q "X ディスプレイに接続できません: :$n.7" <<<"$message" ||
    xs_fail "DISPLAY=:$n.7 のメッセージが違います: $message"
echo "DISPLAY=:$n.7: the Japanese message, status 1"
echo "1 passed, 0 failed"
