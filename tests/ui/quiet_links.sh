#!/usr/bin/env bash
# Runs a program in a network namespace of its own (start it under
# "unshare --user --map-root-user --net") with two veth links and no other
# traffic than a steady UDP stream of about 20 kB/s out of the first of them,
# the adapter the meter watches. Ends the stream when the program ends and
# returns its exit status. Addresses are from 192.0.2.0/24 and stay inside.
#   [QUIET_LINKS_STREAM=off] quiet_links.sh PROGRAM [ARGS...]
# With QUIET_LINKS_STREAM=off nothing is sent: every counter stands still.
set -u
sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null
ip link add vk0 type veth peer name vk1 || exit 70
ip link set vk0 up && ip link set vk1 up || exit 70
first=$(ip -o link show | awk -F': ' '$2 != "lo" { sub(/@.*/, "", $2); print $2; exit }')
ip addr add 192.0.2.1/24 dev "$first" || exit 70
# A permanent neighbour: no ARP, so only the stream moves the counters.
ip neigh replace 192.0.2.2 lladdr 02:00:00:00:00:02 dev "$first" nud permanent || exit 70

"$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null' TERM INT
payload=$(printf '%1000s' '')
while kill -0 "$program" 2>/dev/null; do
    [ "${QUIET_LINKS_STREAM:-on}" = off ] || echo "$payload" >/dev/udp/192.0.2.2/9 2>/dev/null
    sleep 0.05
done
wait "$program"
