#!/usr/bin/env bash
# Runs a program with the places an instance lock may fall back to made
# private to this mount namespace, so a test never meets a real session's lock
# nor leaves anything there: a fresh /tmp (the X server's socket folder carried
# over), an empty /run/user, an empty ~/.cache (or, when the home cannot be
# written, an empty home). Start it as root of a user and mount namespace
# ("unshare --user --map-root-user --mount [--net]").
#   private_places.sh [--hostile-tmp DIR] PROGRAM [ARGS...]
# --hostile-tmp DIR: /tmp/velkaro-UID is DIR, a folder of another user (bound
# over, so it keeps its owner and mode), as if that user had made it first.
# PRIVATE_PLACES_DIR: where the (empty) staging folder is made; default $TMPDIR.
set -u
hostile=
if [ "${1:-}" = --hostile-tmp ]; then hostile=$2; shift 2; fi
uid=$(id -u)

# The staging folder stays behind, empty, outside: put it where the caller cleans up.
stage=$(mktemp -d "${PRIVATE_PLACES_DIR:-${TMPDIR:-/tmp}}/private-places.XXXXXX") || exit 70
mount -t tmpfs -o mode=1777 tmpfs "$stage" || exit 70
if [ -d /tmp/.X11-unix ]; then
    mkdir "$stage/.X11-unix" && mount --bind /tmp/.X11-unix "$stage/.X11-unix" || exit 70
fi
if [ -n "$hostile" ]; then
    mkdir "$stage/velkaro-$uid" && mount --bind "$hostile" "$stage/velkaro-$uid" || exit 70
fi
# Whatever the run needs from the old /tmp stays where it was: a checkout or
# build under /tmp (CI may clone there; this script lies in it), the X
# session's folder, the caller's temporary folder. Each top-level folder of
# /tmp they lie in is carried over.
carried=" "
for place in "$(dirname "$(readlink -f "$0")")" "$@" "$PWD" "${TMPDIR:-}" "${XAUTHORITY:-}" "${XS_DIR:-}"; do
    case $place in /tmp/?*) ;; *) continue ;; esac
    top=${place#/tmp/}; top=${top%%/*}
    case $carried in *" $top "*) continue ;; esac
    [ -d "/tmp/$top" ] && [ "/tmp/$top" != "$stage" ] || continue
    case $top in .X11-unix|velkaro-*) continue ;; esac
    mkdir -p "$stage/$top" && mount --bind "/tmp/$top" "$stage/$top" || exit 70
    carried="$carried$top "
done
mount --move "$stage" /tmp || exit 70

[ -d /run/user ] && { mount -t tmpfs -o mode=0755 tmpfs /run/user || exit 70; }

home=$(getent passwd "$uid" | cut -d: -f6)
if [ -n "$home" ]; then
    if ! { [ -d "$home/.cache" ] || mkdir "$home/.cache" 2>/dev/null; } ||
        ! mount -t tmpfs -o mode=0700 tmpfs "$home/.cache" 2>/dev/null; then
        mount -t tmpfs -o mode=0755 tmpfs "$home" || exit 70
    fi
fi
exec "$@"
