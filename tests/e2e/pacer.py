#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A paced UDP stream for a bounded time, for the namespaces of the e2e checks.

  pacer.py --sink ADDR:PORT --to ADDR:PORT --rate BYTES_PER_S --seconds N [--size BYTES]

--sink binds a port that is never read: datagrams to it are dropped by the
kernel once its buffer is full, so the far side gets no ICMP error and the
counters see only the stream. Pacing keeps the bytes sent within one datagram
of rate × elapsed time."""

import argparse
import errno
import socket
import sys
import time


def address(text):
    host, port = text.rsplit(":", 1)
    return host, int(port)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sink", type=address, required=True)
    p.add_argument("--to", type=address, required=True)
    p.add_argument("--rate", type=float, required=True)
    p.add_argument("--seconds", type=float, required=True)
    p.add_argument("--size", type=int, default=8192)
    a = p.parse_args()
    if not (0 < a.rate <= 200 * 1048576 and 0 < a.seconds <= 120 and 0 < a.size <= 65000):
        print("pacer: rate, seconds or size out of range", file=sys.stderr)
        return 2

    sink = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sink.bind(a.sink)
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    payload = bytes(a.size)
    start = time.monotonic()
    sent = 0
    while True:
        elapsed = time.monotonic() - start
        if elapsed >= a.seconds:
            break
        while sent + a.size <= a.rate * elapsed:
            try:
                out.sendto(payload, a.to)
            except OSError as e:
                # A full device queue or a neighbour still resolving: try again later.
                if e.errno not in (errno.ENOBUFS, errno.EAGAIN, errno.EHOSTUNREACH, errno.ECONNREFUSED):
                    raise
                break
            sent += a.size
        time.sleep(0.002)
    sink.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
