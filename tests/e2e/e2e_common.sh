# shellcheck shell=bash
# Shared steps of the end-to-end checks. Source it from a check script after
# setting VELKARO (the program to run) and E2E_DIR (this folder).
#
#   e2e_enter_namespaces "$@"
#       Re-runs the calling script inside a new user, network, mount and PID
#       namespace, unless it already runs in one. When the script is killed,
#       the kernel ends everything it started with it (the PID namespace's
#       first process goes, and all of its processes with it). Exits 77 with
#       the reason when such namespaces cannot be made.
#   e2e_make_link
#       Makes the veth pair vk0 (here, 192.0.2.1/24) and vk1 (in a peer
#       namespace, 192.0.2.2/24), so that vk0 is the one adapter the program
#       finds. Sets E2E_PEER, the peer's holder process. Needs xs_start first.
#   e2e_in_peer CMD [ARGS...]
#       Runs CMD in the peer namespace.
#   e2e_start_velkaro WORKDIR
#       Starts the program in WORKDIR (where it reads config.ini) with a home,
#       runtime and configuration folder of its own, logs to WORKDIR/velkaro.log;
#       sets E2E_VELKARO_PID.
#   e2e_wait_strip SECONDS SHOT
#       Waits until the strip shows on screen; leaves the last screenshot in SHOT.
#   e2e_write_config WORKDIR SENDUNIT GETUNIT X Y
#       Writes config.ini as the program writes it (CR LF between the lines).
#   e2e_alive
#       Fails the check when the program has ended.
#   e2e_pass MESSAGE
#       Ends the X session and the check with success. (xs_stop returns
#       non-zero when a process it ends has gone already, which under set -e
#       in the EXIT trap would turn a pass into a failure.)
#   e2e_open_from_menu SHOT KEY TITLE
#       Opens a window from the strip's menu as a user does: a right press on
#       the orange corner of the strip seen in SHOT, then the item's access
#       key; prints the id of the window titled TITLE once it shows.

e2e_enter_namespaces() {
    [ -n "${VELKARO_E2E_NS:-}" ] && return 0
    local ns=(unshare --user --map-root-user --net --mount --pid --fork --kill-child --mount-proc)
    local why
    if ! why=$("${ns[@]}" true 2>&1); then
        echo "SKIP: 名前空間を作れません (user+net+pid): $why" >&2
        exit 77
    fi
    VELKARO_E2E_NS=1 exec "${ns[@]}" bash "$0" "$@"
}

_e2e_peer_ready() {
    local peer
    peer=$(readlink "/proc/$E2E_PEER/ns/net" 2>/dev/null) && [ "$peer" != "$(readlink /proc/self/ns/net)" ]
}

e2e_in_peer() { nsenter --target "$E2E_PEER" --net -- "$@"; }

e2e_make_link() {
    # A sysfs of this namespace, so /sys/class/net lists its links, not the host's.
    mount -t sysfs sysfs /sys || xs_fail "sysfs をマウントできません"
    ip link set lo up
    xs_spawn unshare --net sleep 600
    E2E_PEER=$XS_LAST_PID
    xs_wait_for 10 _e2e_peer_ready || xs_fail "相手の名前空間ができません"
    # Neighbour discovery and router solicitations would add bytes nobody sent.
    sysctl -qw net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true
    e2e_in_peer sysctl -qw net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true
    ip link add vk0 mtu 9000 type veth peer name vk1 mtu 9000 netns "$E2E_PEER" || xs_fail "veth を作れません"
    ip link set vk0 address 02:00:00:00:00:01
    ip addr add 192.0.2.1/24 dev vk0
    ip link set vk0 up
    e2e_in_peer ip link set vk1 address 02:00:00:00:00:02
    e2e_in_peer ip addr add 192.0.2.2/24 dev vk1
    e2e_in_peer ip link set lo up
    e2e_in_peer ip link set vk1 up
}

e2e_write_config() {
    printf 'sendUnit=%s\r\ngetUnit=%s\r\nWindowX=%s\r\nWindowY=%s\r\n' "$2" "$3" "$4" "$5" >"$1/config.ini"
}

e2e_start_velkaro() {
    local dir=$1
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    xs_spawn env -C "$dir" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 "$VELKARO" >"$dir/velkaro.log" 2>&1
    E2E_VELKARO_PID=$XS_LAST_PID
    E2E_VELKARO_LOG="$dir/velkaro.log"
}

e2e_alive() {
    if ! kill -0 "$E2E_VELKARO_PID" 2>/dev/null; then
        cat "$E2E_VELKARO_LOG" >&2
        xs_fail "velkaro が終了しました"
    fi
}

e2e_wait_strip() {
    local seconds=$1 shot=$2 tries=$(($1 * 2))
    while [ "$tries" -gt 0 ]; do
        e2e_alive
        import -window root -depth 8 "$shot" 2>/dev/null && python3 "$E2E_DIR/strip.py" locate "$shot" >/dev/null && return 0
        tries=$((tries - 1))
        sleep 0.5
    done
    cat "$E2E_VELKARO_LOG" >&2
    xs_fail "帯が ${seconds} 秒以内に表示されません"
}

e2e_open_from_menu() {
    local origin x y try id
    origin=$(python3 "$E2E_DIR/strip.py" locate "$1") || xs_fail "帯が見つかりません"
    # The corner mark's inside, 66 and 702 pixels from the strip's top-left.
    x=$(( ${origin% *} + 66 )) y=$(( ${origin#* } + 702 ))
    # A slow program (sanitizers) may not have its menu up when the key comes: retry.
    for try in 1 2 3; do
        xdotool mousemove "$x" "$y" click 3
        sleep $((try))
        xdotool key "$2"
        if id=$(xs_wait_window $((try * 4)) --name "^$3\$"); then
            echo "$id"
            return 0
        fi
        xdotool key Escape
    done
    xs_fail "「$3」が開きません"
}

e2e_pass() {
    echo "PASS: $*"
    xs_stop || true
    exit 0
}
