#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo pass the desktop's own
# validators, speak English by default with Japanese translations, and the
# entry points at the launcher, which keeps config.ini out of the home folder.
# Every version the program or its metadata shows agrees with debian/changelog.
# Usage: packaging_files_valid.sh BUILD_PACKAGING_DIR SOURCE_PACKAGING_DIR
set -euo pipefail
built=$1 src=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in appstreamcli desktop-file-validate dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool がありません" >&2; exit 77; }
done
metainfo=$src/org.velkaro.Velkaro.metainfo.xml
entries=("$built/org.velkaro.Velkaro.desktop" "$built/autostart/org.velkaro.Velkaro.desktop")
appstreamcli validate --no-net "$metainfo"
desktop-file-validate "${entries[@]}"
grep -q '^Exec=".*/velkaro-launch"$' "$built/org.velkaro.Velkaro.desktop" \
    || fail "Exec が velkaro-launch を指していません"

# Users in other locales read the default keys: those are English (ASCII),
# the Japanese texts stand under [ja] and xml:lang="ja".
for entry in "${entries[@]}"; do
    grep -q '^StartupWMClass=Velkaro$' "$entry" || fail "$entry に StartupWMClass=Velkaro がありません"
    grep -q '^Comment\[ja\]=' "$entry" || fail "$entry に Comment[ja] がありません"
    if LC_ALL=C grep -nE '^(Name|GenericName|Comment|Keywords)=.*[^ -~]' "$entry"; then
        fail "$entry の既定のキーが英語ではありません"
    fi
done
if LC_ALL=C grep -nE '<(name|summary|p)>[^<]*[^ -~]' "$metainfo"; then
    fail "メタ情報の xml:lang のない要素が英語ではありません"
fi
grep -q '<summary xml:lang="ja">' "$metainfo" || fail "メタ情報に日本語の summary がありません"
grep -q '<lang[^>]*>ja</lang>' "$metainfo" || fail "メタ情報の <languages> に ja がありません"

# debian/changelog is the one source of the version: the newest release of the
# metainfo and the version header the program is built with follow it.
changelog=$src/../debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
released=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%Y-%m-%d)
newest=$(grep -m1 -o '<release [^>]*>' "$metainfo")
[ "$newest" = "<release version=\"$version\" date=\"$released\">" ] \
    || fail "メタ情報の最新のリリース $newest が debian/changelog ($version, $released) と違います"
header=$built/../generated/velkaro_version.h
grep -q "^#define VELKARO_VERSION \"$version\"$" "$header" \
    || fail "$header の版が debian/changelog の $version と違います"
IFS=. read -r major minor _ <<<"$version"
grep -q "^#define VELKARO_VERSION_BOX \"$major.$minor\"$" "$header" \
    || fail "$header のバージョン情報の版が $major.$minor ではありません"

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
