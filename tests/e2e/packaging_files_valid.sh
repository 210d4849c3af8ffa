#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo pass the desktop's own
# validators, and the entry points at the launcher, which keeps config.ini
# out of the home folder.
# Usage: packaging_files_valid.sh BUILD_PACKAGING_DIR SOURCE_PACKAGING_DIR
set -euo pipefail
built=$1 src=$2
for tool in appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool がありません" >&2; exit 77; }
done
appstreamcli validate --no-net "$src/org.velkaro.Velkaro.metainfo.xml"
desktop-file-validate "$built/org.velkaro.Velkaro.desktop" "$built/autostart/org.velkaro.Velkaro.desktop"
grep -q '^Exec=".*/velkaro-launch"$' "$built/org.velkaro.Velkaro.desktop" \
    || { echo "FAIL: Exec が velkaro-launch を指していません" >&2; exit 1; }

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
    [ "$got" = "$expected" ] || { echo "FAIL: $* で $got に移りました ($expected のはず)" >&2; exit 1; }
    [ -d "$expected" ] || { echo "FAIL: $expected が作られていません" >&2; exit 1; }
}
check "$tmp/my config/velkaro" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/my config"
check "$tmp/home dir/.config/velkaro" HOME="$tmp/home dir" XDG_CONFIG_HOME=
check "$tmp/home dir/.config/velkaro" HOME="$tmp/home dir" XDG_CONFIG_HOME=relative/path
echo "PASS: デスクトップ項目、メタ情報、起動スクリプト"
