#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo pass the desktop's own
# validators, and the entry points at the launcher, which keeps config.ini
# out of the home folder.
# Usage: packaging_files_valid.sh BUILD_PACKAGING_DIR SOURCE_PACKAGING_DIR
set -euo pipefail
built=$1 src=$2
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
for tool in appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || tl_skip "no $tool"
done
appstreamcli validate --no-net "$src/org.velkaro.Velkaro.metainfo.xml"
desktop-file-validate "$built/org.velkaro.Velkaro.desktop" "$built/autostart/org.velkaro.Velkaro.desktop"
grep -q '^Exec=".*/velkaro-launch"$' "$built/org.velkaro.Velkaro.desktop" \
    || tl_fail "Exec does not point at velkaro-launch"

# The launcher: a folder of its own under XDG_CONFIG_HOME (or ~/.config), made
# first, even with blanks in the path, and the program started there.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
cp "$src/velkaro-launch" "$tmp/bin/"
printf '#!/bin/sh\npwd\n' >"$tmp/bin/velkaro"
chmod +x "$tmp/bin/velkaro"
check() {
    local expected=$1; shift
    local got
    got=$(env "$@" "$tmp/bin/velkaro-launch")
    [ "$got" = "$expected" ] || tl_fail "with $* it entered $got ($expected expected)"
    [ -d "$expected" ] || tl_fail "$expected was not made"
}
check "$tmp/my config/velkaro" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/my config"
check "$tmp/home dir/.config/velkaro" HOME="$tmp/home dir" XDG_CONFIG_HOME=
check "$tmp/home dir/.config/velkaro" HOME="$tmp/home dir" XDG_CONFIG_HOME=relative/path
tl_pass "desktop entries, metainfo, launcher"
