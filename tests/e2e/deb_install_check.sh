#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package that scripts/package made, as a user would with
# apt-get, and checks it as installed: its files, a hardened binary without
# RUNPATH, a debug-symbols package for that very binary; then runs the
# autopkgtest smoke test (debian/tests/smoke: started from its desktop entry
# under Xvfb in a clean home without the build tree on PATH, strip mapped,
# ended through its menu, config.ini kept in its own folder), and purges the
# package, which must leave none of its files behind.
#
# It installs and removes the system package "velkaro", so it is meant for CI
# or a throwaway machine, and refuses to run where velkaro is installed already.
# Usage: deb_install_check.sh [DEB_DIR]   (default build-deb; uses sudo when not root)
#   DEB_DIR holds scripts/package's output; without a velkaro_*.deb there,
#   scripts/package is run first.
set -euo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
top=$TL_TOP
debs=$(realpath -m "${1:-$top/build-deb}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

if dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q 'install ok installed'; then
    tl_fail "velkaro is installed already; this check would remove it, so it does not run"
fi
bash "$top/scripts/setup" package
compgen -G "$debs/velkaro_*.deb" >/dev/null || bash "$top/scripts/package" "$debs"
deb=$(ls "$debs"/velkaro_*.deb)
dbgsym=$(ls "$debs"/velkaro-dbgsym_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case $depends in *"fonts-ipafont | fonts-noto-cjk"*) ;; *) tl_fail "no Japanese font in Depends" ;; esac
case $depends in *libqt6widgets6*) ;; *) tl_fail "no Qt in Depends (dpkg-shlibdeps)" ;; esac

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
    [ -e "$f" ] || tl_fail "$f is not installed"
done

# Hardened as Debian builds it, and no RUNPATH on a program in /usr/bin.
# Control-flow protection is left out: Debian 12's C start files carry no CET
# marks, so no program linked there has it (/usr/bin/ls neither).
hardening-check --nocfprotection /usr/bin/velkaro || tl_fail "hardening-check does not pass"
if readelf -d /usr/bin/velkaro | grep -E '\((RUNPATH|RPATH)\)'; then
    tl_fail "/usr/bin/velkaro has a RUNPATH"
fi
# The debug-symbols package carries the symbols of exactly this binary.
build_id=$(readelf -n /usr/bin/velkaro | sed -n 's/^ *Build ID: *//p')
[ -n "$build_id" ] || tl_fail "/usr/bin/velkaro has no build ID"
dpkg-deb -c "$dbgsym" | grep "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" >/dev/null \
    || tl_fail "$(basename "$dbgsym") has no symbols for build ID $build_id"
appstreamcli validate --no-net /usr/share/metainfo/org.velkaro.Velkaro.metainfo.xml >/dev/null \
    || tl_fail "the installed metainfo is not valid"
# The installed program's command line answers without a display.
[ "$(env -u DISPLAY /usr/bin/velkaro --version)" = "velkaro $(dpkg-query -W -f='${Version}' velkaro)" ] ||
    tl_fail "velkaro --version does not print the package's version"
help=$(env -u DISPLAY /usr/bin/velkaro --help) || tl_fail "velkaro --help does not end with 0"
grep -q '^使い方: velkaro' <<<"$help" || tl_fail "velkaro --help prints no usage"
status=0
env -u DISPLAY /usr/bin/velkaro --bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || tl_fail "velkaro --bogus ends with $status, not 2"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
launcher=${exec_line#\"}
launcher=${launcher%\"}
[ "$launcher" = /usr/bin/velkaro-launch ] || tl_fail "Exec is not /usr/bin/velkaro-launch: $exec_line"

# The autopkgtest smoke test (debian/tests) on the package as installed, run
# by autopkgtest itself on the tracked debian/ and tests/ files: started from
# its menu entry under Xvfb, strip mapped, ended through its menu, config.ini
# written in ~/.config/velkaro.
source_tree=$(mktemp -d)
trap 'remove; rm -rf "$source_tree"' EXIT
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached debian tests | tar --null -T - -cf -) | tar -xf - -C "$source_tree"
else
    tar -C "$top" -cf - debian tests | tar -xf - -C "$source_tree"
fi
$sudo autopkgtest --no-built-binaries --output-dir "$source_tree/autopkgtest-out" "$deb" "$source_tree/" -- null ||
    tl_fail "the autopkgtest smoke test fails (autopkgtest exit $?)"

# Purged, the package leaves none of its files.
trap 'rm -rf "$source_tree"' EXIT
remove
dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q 'install ok installed' && tl_fail "velkaro is not removed"
for f in "${installed[@]}"; do
    [ ! -e "$f" ] || tl_fail "$f is left after the purge"
done
tl_pass "the .deb installs and starts, keeps its settings in ~/.config/velkaro, and its purge leaves no file"
