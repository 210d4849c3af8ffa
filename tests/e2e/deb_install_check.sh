#!/usr/bin/env bash
# Installs the Debian package that scripts/package made, as a user would with
# apt-get, and checks it as installed: its files, a hardened binary without
# RUNPATH, a debug-symbols package for that very binary; then starts it from
# its desktop entry under Xvfb in a clean home without the build tree on
# PATH, checks that it maps its strip and keeps config.ini in its own folder,
# and purges the package, which must leave none of its files behind.
#
# It installs and removes the system package "velkaro", so it is meant for CI
# or a throwaway machine, and refuses to run where velkaro is installed already.
# Usage: deb_install_check.sh [DEB_DIR]   (default build-deb; uses sudo when not root)
#   DEB_DIR holds scripts/package's output; without a velkaro_*.deb there,
#   scripts/package is run first.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
debs=$(realpath -m "${1:-$top/build-deb}")
E2E_DIR=$top/tests/e2e
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
fail() { echo "FAIL: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q 'install ok installed'; then
    fail "velkaro は既にインストールされています。この確認はそれを消してしまうので実行しません"
fi
bash "$top/scripts/setup" package
compgen -G "$debs/velkaro_*.deb" >/dev/null || bash "$top/scripts/package" "$debs"
deb=$(ls "$debs"/velkaro_*.deb)
dbgsym=$(ls "$debs"/velkaro-dbgsym_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case $depends in *"fonts-ipafont | fonts-noto-cjk"*) ;; *) fail "Depends に日本語フォントがありません" ;; esac
case $depends in *libqt6widgets6*) ;; *) fail "Depends に Qt がありません (dpkg-shlibdeps)" ;; esac

remove() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velkaro >/dev/null || true; }
trap remove EXIT
(cd "$debs" && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
mapfile -t installed < <(dpkg-query -L velkaro | while read -r f; do [ -d "$f" ] || echo "$f"; done)

entry=/usr/share/applications/org.velkaro.Velkaro.desktop
for f in /usr/bin/velkaro /usr/bin/velkaro-launch "$entry" /usr/share/metainfo/org.velkaro.Velkaro.metainfo.xml \
         /usr/share/velkaro/autostart/org.velkaro.Velkaro.desktop \
         /usr/share/icons/hicolor/32x32/apps/org.velkaro.Velkaro.png \
         /usr/share/icons/hicolor/scalable/apps/org.velkaro.Velkaro.svg \
         /usr/share/man/man1/velkaro.1.gz /usr/share/man/man1/velkaro-launch.1.gz \
         /usr/share/man/ja/man1/velkaro.1.gz /usr/share/man/ja/man1/velkaro-launch.1.gz \
         /usr/share/doc/velkaro/copyright /usr/share/doc/velkaro/changelog.gz; do
    [ -e "$f" ] || fail "$f がインストールされていません"
done

# Hardened as Debian builds it, and no RUNPATH on a program in /usr/bin.
# Control-flow protection is left out: Debian 12's C start files carry no CET
# marks, so no program linked there has it (/usr/bin/ls neither).
hardening-check --nocfprotection /usr/bin/velkaro || fail "hardening-check が通りません"
if readelf -d /usr/bin/velkaro | grep -E '\((RUNPATH|RPATH)\)'; then
    fail "/usr/bin/velkaro に RUNPATH があります"
fi
# The debug-symbols package carries the symbols of exactly this binary.
build_id=$(readelf -n /usr/bin/velkaro | sed -n 's/^ *Build ID: *//p')
[ -n "$build_id" ] || fail "/usr/bin/velkaro に Build ID がありません"
dpkg-deb -c "$dbgsym" | grep "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" >/dev/null \
    || fail "$(basename "$dbgsym") に Build ID $build_id のシンボルがありません"
appstreamcli validate --no-net /usr/share/metainfo/org.velkaro.Velkaro.metainfo.xml >/dev/null \
    || fail "インストールされたメタ情報が不正です"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
launcher=${exec_line#\"}
launcher=${launcher%\"}
[ "$launcher" = /usr/bin/velkaro-launch ] || fail "Exec が /usr/bin/velkaro-launch ではありません: $exec_line"

# shellcheck source=e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
XS_TIMEOUT=90
# shellcheck source=../support/xserver/xsession.sh
source "$top/tests/support/xserver/xsession.sh"
xs_start --grey
# remove first: xs_stop may end the trap early under set -e.
trap 'remove; xs_stop || true' EXIT

home=$XS_DIR/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
# Started as a menu would: the entry's command, a clean environment, the home folder as the current one.
xs_spawn env -i -C "$home" HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" \
    LANG=C.UTF-8 "$launcher" >"$XS_DIR/velkaro.log" 2>&1
E2E_VELKARO_PID=$XS_LAST_PID E2E_VELKARO_LOG=$XS_DIR/velkaro.log
e2e_wait_strip 30 "$XS_DIR/shot.ppm"
[ -d "$home/.config/velkaro" ] || fail "設定フォルダ ~/.config/velkaro が作られていません"

# Exit through the menu, which saves config.ini where the program runs.
origin=$(python3 "$E2E_DIR/strip.py" locate "$XS_DIR/shot.ppm")
xdotool mousemove $(( ${origin% *} + 66 )) $(( ${origin#* } + 702 )) click 3
sleep 1
xdotool key x
xs_wait_for 15 eval '! kill -0 "$E2E_VELKARO_PID"' || fail "メニューの「終了」で終わりません"
[ -f "$home/.config/velkaro/config.ini" ] || fail "config.ini が ~/.config/velkaro にありません"
[ ! -e "$home/config.ini" ] || fail "config.ini がホームフォルダに書かれました"

# Purged, the package leaves none of its files.
trap 'xs_stop || true' EXIT
remove
dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q 'install ok installed' && fail "velkaro が削除されていません"
for f in "${installed[@]}"; do
    [ ! -e "$f" ] || fail "削除後も $f が残っています"
done
echo "PASS: .deb をインストールして起動し、設定は ~/.config/velkaro に保存され、削除でファイルは残りませんでした"
