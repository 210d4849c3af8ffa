#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's command line: --help and --version print on standard
# output and end with 0 before anything starts (no display is there to start
# on), an unknown option or argument ends with 2 and says so on standard
# error, and Qt's own -display and -session still start the meter.
#   command_line.sh VELKARO
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
velkaro=$(realpath "$1")
out=$(mktemp -d) || tl_fail "no temporary folder"
trap 'rm -rf "$out"' EXIT

# run ARGS...: runs the program without a display; sets status, stdout, stderr.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$velkaro" "$@" >"$out/stdout" 2>"$out/stderr"
    status=$?
    stdout=$(cat "$out/stdout") stderr=$(cat "$out/stderr")
}

version=$(sed -n '1s/^velkaro (\([^)]*\)).*/\1/p' "$TL_TOP/debian/changelog")
[ -n "$version" ] || tl_fail "no version in debian/changelog"

for help in --help -h; do
    run "$help"
    [ "$status" = 0 ] || tl_fail "$help ends with $status: $stderr"
    grep -q '^使い方: velkaro' <<<"$stdout" || tl_fail "$help prints no usage: $stdout"
    grep -q 'config.ini' <<<"$stdout" || tl_fail "$help names no settings file: $stdout"
    [ -z "$stderr" ] || tl_fail "$help writes on standard error: $stderr"
done

run --version
[ "$status" = 0 ] && [ "$stdout" = "velkaro $version" ] && [ -z "$stderr" ] ||
    tl_fail "--version: status $status, '$stdout', '$stderr' (changelog: $version)"

# --help answers whatever follows, --version too; a refusal is the first fault.
for args in "--bogus" "-x" "file" "-display" "--bogus --help"; do
    # shellcheck disable=SC2086
    run $args
    [ "$status" = 2 ] || tl_fail "'$args' ends with $status, not 2: $stderr"
    [ -z "$stdout" ] || tl_fail "'$args' writes on standard output: $stdout"
    grep -q '^velkaro: ' <<<"$stderr" && grep -q 'velkaro --help' <<<"$stderr" ||
        tl_fail "'$args' says no clear message: $stderr"
done
# A write error on standard output is no success.
if [ -w /dev/full ]; then
    env -u DISPLAY "$velkaro" --version >/dev/full 2>"$out/stderr"
    status=$?
    [ "$status" = 1 ] || tl_fail "--version into a full device ends with $status"
fi

# Qt's own options start the meter: the display comes from -display alone.
xs_start --no-wm --timeout 60
display=$DISPLAY
mkdir "$XS_DIR/work" && cd "$XS_DIR/work" || tl_fail "cannot make the work folder"
unset DISPLAY
xs_spawn "$velkaro" -display "$display" -session velkaro-test_1 -name velkaro
pid=$XS_LAST_PID
export DISPLAY=$display
xs_wait_window 30 --classname velkaro >/dev/null ||
    tl_fail "no strip with -display and -session (alive: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no))"
tl_pass "the command line reads as it should"
