#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entries and the AppStream metainfo pass the desktop's own
# validators, speak English by default with Japanese translations, and the
# entry points at the launcher, which keeps config.ini out of the home folder.
# Every version the program or its metadata shows agrees with debian/changelog.
# Usage: packaging_files_valid.sh BUILD_PACKAGING_DIR SOURCE_PACKAGING_DIR
set -euo pipefail
built=$1 src=$2
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
for tool in appstreamcli desktop-file-validate dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || tl_skip "no $tool"
done
metainfo=$src/org.velkaro.Velkaro.metainfo.xml
entries=("$built/org.velkaro.Velkaro.desktop" "$built/autostart/org.velkaro.Velkaro.desktop")
appstreamcli validate --no-net "$metainfo"
desktop-file-validate "${entries[@]}"
grep -q '^Exec=".*/velkaro-launch"$' "$built/org.velkaro.Velkaro.desktop" \
    || tl_fail "Exec does not point at velkaro-launch"

# Users in other locales read the default keys: those are English (ASCII),
# the Japanese texts stand under [ja] and xml:lang="ja".
for entry in "${entries[@]}"; do
    grep -q '^StartupWMClass=Velkaro$' "$entry" || tl_fail "no StartupWMClass=Velkaro in $entry"
    grep -q '^Comment\[ja\]=' "$entry" || tl_fail "no Comment[ja] in $entry"
    if LC_ALL=C grep -nE '^(Name|GenericName|Comment|Keywords)=.*[^ -~]' "$entry"; then
        tl_fail "the default keys of $entry are not English"
    fi
done
if LC_ALL=C grep -nE '<(name|summary|p)>[^<]*[^ -~]' "$metainfo"; then
    tl_fail "metainfo elements without xml:lang are not English"
fi
grep -q '<summary xml:lang="ja">' "$metainfo" || tl_fail "no Japanese summary in the metainfo"
grep -q '<lang[^>]*>ja</lang>' "$metainfo" || tl_fail "no ja in the metainfo's <languages>"

# debian/changelog is the one source of the version: the newest release of the
# metainfo and the version header the program is built with follow it.
changelog=$src/../debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
released=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%Y-%m-%d)
newest=$(grep -m1 -o '<release [^>]*>' "$metainfo")
[ "$newest" = "<release version=\"$version\" date=\"$released\">" ] \
    || tl_fail "the newest release of the metainfo, $newest, differs from debian/changelog ($version, $released)"
header=$built/../generated/velkaro_version.h
grep -q "^#define VELKARO_VERSION \"$version\"$" "$header" \
    || tl_fail "the version in $header differs from debian/changelog's $version"
IFS=. read -r major minor _ <<<"$version"
grep -q "^#define VELKARO_VERSION_BOX \"$major.$minor\"$" "$header" \
    || tl_fail "the version box's version in $header is not $major.$minor"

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
