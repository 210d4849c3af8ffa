# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip in pixels (15 twips each), as xwincheck's --in/--out take them
# (x,y,width,height): columns 0-26 (send) and 32-58 (receive), caption tiles
# at y 688-699, the orange corner at the bottom right. Sourced by the real-X
# checks of the strip.
# shellcheck disable=SC2034
send_bar="8,20,10,600"
send_tile="1,689,24,9"
receive_tile="34,689,23,9"
corner="65,701,3,3"
column_gap="27,0,4,700"
right_edge="60,0,8,680"
