# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Namespaces of the test's own and the veth link the program watches; part of
# tests/support/testlib.sh. Addresses are from 192.0.2.0/24 (198.51.100.0/24
# for a second link) and traffic never leaves the namespaces.
#
#   tl_enter_namespaces "$@"
#       Re-runs the calling script inside a new user, network, mount and PID
#       namespace, unless it already runs in one. When the script is killed,
#       the kernel ends everything it started with it (the PID namespace's
#       first process goes, and all of its processes with it). Exits 77 with
#       the reason when such namespaces cannot be made.
#   tl_need_namespaces [--mount]
#       Exits 77 with the reason unless user and network (and mount)
#       namespaces can be made, for scripts that start programs in their own.
#   tl_make_link [--peer]
#       Makes the veth pair vk0, vk1 with IPv6 off, so that the program finds
#       one adapter to watch: TL_LINK, 02:00:00:00:00:01, 192.0.2.1/24.
#       --peer (after tl_enter_namespaces and xs_start): vk1 goes to a peer
#       namespace as 192.0.2.2/24, so streams flow both ways (tl_in_peer), and
#       sysfs is remounted so /sys/class/net lists this namespace's links; sets
#       TL_PEER, the peer's holder process. Without it vk1 stays here, unaddressed,
#       and 192.0.2.2 is a permanent neighbour: only what is sent moves a counter.
#       Fails the test (or returns 1 without --peer) when a step fails.
#   tl_in_peer CMD [ARGS...]
#       Runs CMD in the peer namespace.
#   tl_spawn_linked PROGRAM [ARGS...]
#       xs_spawn of tl_run_linked in a user and network namespace of its own.
#   tl_run_linked PROGRAM [ARGS...]
#       In a fresh network namespace: tl_make_link, then PROGRAM while a UDP
#       stream of about 20 kB/s goes out of TL_LINK (none with
#       TL_STREAM=off); returns PROGRAM's exit status, 70 when the link fails.
#   tl_private_places [--hostile-tmp DIR] PROGRAM [ARGS...]
#       Execs PROGRAM with the places an instance lock may fall back to made
#       private to this mount namespace, so a test never meets a real
#       session's lock nor leaves anything there: a fresh /tmp (the X server's
#       socket folder carried over), an empty /run/user, an empty ~/.cache (or,
#       when the home cannot be written, an empty home). What the run needs
#       from the old /tmp stays: each top-level folder of /tmp that this
#       library (a checkout there), an argument, $PWD, $TMPDIR, $XAUTHORITY or
#       $XS_DIR lies in is carried over, but for /tmp/velkaro-UID, the lock's
#       own place. Run it as root of a user and mount
#       namespace. --hostile-tmp DIR: /tmp/velkaro-UID is DIR, a
#       folder of another user (bound over, so it keeps its owner and mode), as
#       if that user had made it first. The empty staging folder stays behind
#       in TL_PLACES_DIR (default $TMPDIR). Exits 70 when a mount fails.

TL_NAMESPACES=(unshare --user --map-root-user --net --mount --pid --fork --kill-child --mount-proc)

tl_enter_namespaces() {
    [ -n "${VELKARO_E2E_NS:-}" ] && return 0
    local why
    why=$("${TL_NAMESPACES[@]}" true 2>&1) || tl_skip "cannot make user+net+mount+pid namespaces: $why"
    VELKARO_E2E_NS=1 exec "${TL_NAMESPACES[@]}" bash "$0" "$@"
}

tl_need_namespaces() {
    local ns=(unshare --user --map-root-user --net)
    [ "${1:-}" = --mount ] && ns+=(--mount)
    local why
    why=$("${ns[@]}" true 2>&1) || tl_skip "cannot make namespaces (${ns[*]}): $why"
}

tl_in_peer() { nsenter --target "$TL_PEER" --net -- "$@"; }

_tl_peer_ready() {
    local peer
    peer=$(readlink "/proc/$TL_PEER/ns/net" 2>/dev/null) && [ "$peer" != "$(readlink /proc/self/ns/net)" ]
}

# The adapter a program finds first: the lowest index but loopback.
_tl_first_link() { ip -o link show | awk -F': ' '$2 != "lo" { sub(/@.*/, "", $2); print $2; exit }'; }

tl_make_link() {
    local peer=0
    [ "${1:-}" = --peer ] && peer=1
    # Neighbour discovery and router solicitations would add bytes nobody sent.
    sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true
    ip link set lo up
    if [ "$peer" = 1 ]; then
        mount -t sysfs sysfs /sys || tl_fail "cannot mount sysfs"
        xs_spawn unshare --net sleep 600
        TL_PEER=$XS_LAST_PID
        tl_wait_for 10 _tl_peer_ready || tl_fail "the peer namespace does not come up"
        tl_in_peer sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true
        ip link add vk0 mtu 9000 type veth peer name vk1 mtu 9000 netns "$TL_PEER" || tl_fail "cannot make the veth pair"
        TL_LINK=vk0
    else
        ip link add vk0 mtu 9000 type veth peer name vk1 mtu 9000 && ip link set vk0 up && ip link set vk1 up || return 1
        # The kernel numbers vk1 first; the watched link is whichever comes first.
        TL_LINK=$(_tl_first_link)
    fi
    { ip link set "$TL_LINK" address 02:00:00:00:00:01 && ip addr add 192.0.2.1/24 dev "$TL_LINK" &&
        ip link set "$TL_LINK" up; } || { [ "$peer" = 1 ] && tl_fail "cannot set up $TL_LINK"; return 1; }
    if [ "$peer" = 1 ]; then
        { tl_in_peer ip link set vk1 address 02:00:00:00:00:02 && tl_in_peer ip addr add 192.0.2.2/24 dev vk1 &&
            tl_in_peer ip link set lo up && tl_in_peer ip link set vk1 up; } || tl_fail "cannot set up vk1 in the peer"
    else
        # A permanent neighbour: no ARP, so only the stream moves the counters.
        ip neigh replace 192.0.2.2 lladdr 02:00:00:00:00:02 dev "$TL_LINK" nud permanent || return 1
    fi
}

tl_spawn_linked() { xs_spawn unshare --user --map-root-user --net bash "$TL_LIB" tl_run_linked "$@"; }

tl_run_linked() {
    tl_make_link || exit 70
    "$@" &
    local program=$!
    trap 'kill -TERM "$program" 2>/dev/null' TERM INT
    local payload
    payload=$(printf '%1000s' '')
    while kill -0 "$program" 2>/dev/null; do
        [ "${TL_STREAM:-on}" = off ] || echo "$payload" >/dev/udp/192.0.2.2/9 2>/dev/null
        sleep 0.05
    done
    wait "$program"
}

tl_private_places() {
    local hostile=
    if [ "${1:-}" = --hostile-tmp ]; then hostile=$2; shift 2; fi
    local uid stage home
    uid=$(id -u)
    stage=$(mktemp -d "${TL_PLACES_DIR:-${TMPDIR:-/tmp}}/private-places.XXXXXX") || exit 70
    mount -t tmpfs -o mode=1777 tmpfs "$stage" || exit 70
    if [ -d /tmp/.X11-unix ]; then
        mkdir "$stage/.X11-unix" && mount --bind /tmp/.X11-unix "$stage/.X11-unix" || exit 70
    fi
    if [ -n "$hostile" ]; then
        mkdir "$stage/velkaro-$uid" && mount --bind "$hostile" "$stage/velkaro-$uid" || exit 70
    fi
    # CI may clone or build under /tmp: this library lies in it then.
    local carried=" " place top
    for place in "$TL_SUPPORT" "$@" "$PWD" "${TMPDIR:-}" "${XAUTHORITY:-}" "${XS_DIR:-}"; do
        case $place in /tmp/?*) ;; *) continue ;; esac
        top=${place#/tmp/}; top=${top%%/*}
        case $carried in *" $top "*) continue ;; esac
        [ -d "/tmp/$top" ] && [ "/tmp/$top" != "$stage" ] || continue
        # Only the planted lock folder stays out: a checkout may be /tmp/velkaro-ci.
        case $top in .X11-unix | "velkaro-$uid") continue ;; esac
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
}
