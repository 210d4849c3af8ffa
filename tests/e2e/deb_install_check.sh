#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get as a user would, starts the
# installed program from its desktop entry under Xvfb in a clean home without
# the build tree on PATH, checks that it maps its strip and keeps config.ini
# in its own folder, then removes the package again.
#
# It installs and removes the system package "velkaro", so it is meant for CI
# or a throwaway machine, and refuses to run where velkaro is installed already.
# Usage: deb_install_check.sh [BUILD_DIR]   (default build-deb; uses sudo when not root)
set -euo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
top=$TL_TOP
build=$(realpath -m "${1:-$top/build-deb}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

if dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q 'install ok installed'; then
    tl_fail "velkaro is installed already; this check would remove it, so it does not run"
fi
bash "$top/scripts/setup"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVELKARO_BENCH=OFF >/dev/null
cmake --build "$build" --parallel --target velkaro
rm -f "$build"/velkaro_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velkaro_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case $depends in *"fonts-ipafont | fonts-noto-cjk"*) ;; *) tl_fail "no Japanese font in Depends" ;; esac
case $depends in *libqt6widgets6*) ;; *) tl_fail "no Qt in Depends (dpkg-shlibdeps)" ;; esac

remove() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge velkaro >/dev/null || true; }
trap remove EXIT
(cd "$build" && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" >/dev/null)

entry=/usr/share/applications/org.velkaro.Velkaro.desktop
for f in /usr/bin/velkaro /usr/bin/velkaro-launch "$entry" /usr/share/metainfo/org.velkaro.Velkaro.metainfo.xml \
         /usr/share/icons/hicolor/32x32/apps/org.velkaro.Velkaro.png \
         /usr/share/icons/hicolor/scalable/apps/org.velkaro.Velkaro.svg; do
    [ -e "$f" ] || tl_fail "$f is not installed"
done
appstreamcli validate --no-net /usr/share/metainfo/org.velkaro.Velkaro.metainfo.xml >/dev/null \
    || tl_fail "the installed metainfo is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
launcher=${exec_line#\"}
launcher=${launcher%\"}
[ "$launcher" = /usr/bin/velkaro-launch ] || tl_fail "Exec is not /usr/bin/velkaro-launch: $exec_line"

xs_start --grey --timeout 90
trap 'remove; xs_stop' EXIT

home=$XS_DIR/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
# Started as a menu would: the entry's command, a clean environment, the home folder as the current one.
xs_spawn env -i -C "$home" HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" \
    LANG=C.UTF-8 "$launcher" >"$XS_DIR/velkaro.log" 2>&1
E2E_VELKARO_PID=$XS_LAST_PID E2E_VELKARO_LOG=$XS_DIR/velkaro.log
e2e_wait_strip 30 "$XS_DIR/shot.ppm"
[ -d "$home/.config/velkaro" ] || tl_fail "the folder ~/.config/velkaro was not made"

# Exit through the menu, which saves config.ini where the program runs.
origin=$(python3 "$E2E_DIR/strip.py" locate "$XS_DIR/shot.ppm")
xdotool mousemove $(( ${origin% *} + 66 )) $(( ${origin#* } + 702 )) click 3
sleep 1
xdotool key x
tl_wait_for 15 e2e_gone || tl_fail "the menu's exit item does not end it"
[ -f "$home/.config/velkaro/config.ini" ] || tl_fail "no config.ini in ~/.config/velkaro"
[ ! -e "$home/config.ini" ] || tl_fail "config.ini was written into the home folder"
tl_pass "the .deb installs and starts, and keeps its settings in ~/.config/velkaro"
