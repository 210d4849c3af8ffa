#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Exit through the strip's menu while config.ini cannot be written: the old file
# must stay byte for byte, no temporary file may be left beside it, and the user
# must be told (the program's message box) before the program ends. And where it
# can be written, even after the folder changed under the running program, it
# is saved without a word.
#
# Usage: settings_faults.sh VELKARO CASE
#   CASE, not saved: readonly-file | readonly-dir-file (file and folder) | full-fs
#         full-fs-readonly-dir (rewritten in place, and the new text needs a
#         block the old file lacks) | swapped-link (config.ini becomes a link to
#         a FIFO while the program runs)
#   CASE, saved:     writable (the control) | renamed-dir (the working folder is
#                    renamed while the program runs) | readonly-dir (a writable
#                    file in a read-only folder: rewritten in place)
# No -e: every step checks itself and says what failed.
set -uo pipefail
VELKARO_REAL=$1 CASE=$2
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
tl_enter_namespaces "$@"
e2e_session --grey --timeout 100

work=$E2E_WORK
if [ "$CASE" = full-fs ] || [ "$CASE" = full-fs-readonly-dir ]; then
    # A disk of its own, small enough to fill at once (the mount namespace is ours).
    mount -t tmpfs -o size=256k,mode=0755 tmpfs "$work" || tl_skip "cannot mount a tmpfs"
    # Unmounted before the session folder goes, or its removal stops at the mount point.
    trap 'umount "$work" 2>/dev/null; xs_stop' EXIT
fi

# The old file holds a line the program never writes, so any save would show.
if [ "$CASE" = full-fs-readonly-dir ]; then
    # Its first block a hole (a first line of NULs, an unknown key): written in
    # place, the new text needs a block the full disk cannot give.
    truncate -s 4096 "$work/config.ini" || tl_fail "cannot prepare config.ini"
    printf '\r\n' >>"$work/config.ini"
fi
tl_config MB B 7500 450 note=old >>"$work/config.ini"
cp "$work/config.ini" "$XS_DIR/config.before" || tl_fail "cannot prepare config.ini"

# Namespace root may write anywhere it is mapped, whatever the mode bits say; the
# program runs as a user without capabilities, as it would on a desktop.
VELKARO=$XS_DIR/velkaro-no-caps
cat >"$VELKARO" <<EOS
#!/bin/sh
exec setpriv --bounding-set=-all --inh-caps=-all --ambient-caps=-all \\
    --securebits=+noroot,+noroot_locked,+no_setuid_fixup,+no_setuid_fixup_locked -- "$VELKARO_REAL" "\$@"
EOS
chmod +x "$VELKARO" || tl_fail "cannot make the start script"
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$XS_DIR/start.ppm"  # screenshots stay out of the folder under test

case $CASE in
    readonly-dir) chmod 0555 "$work" || tl_fail "chmod failed" ;;
    readonly-file) chmod 0444 "$work/config.ini" || tl_fail "chmod failed" ;;
    readonly-dir-file) chmod 0444 "$work/config.ini" && chmod 0555 "$work" || tl_fail "chmod failed" ;;
    full-fs | full-fs-readonly-dir)
        dd if=/dev/zero of="$work/filler" bs=4k 2>/dev/null || true  # it stops when the disk is full
        [ "$(df --output=avail "$work" | tail -n1 | tr -d ' ')" = 0 ] || tl_fail "the tmpfs does not fill up"
        if [ "$CASE" = full-fs-readonly-dir ]; then chmod 0555 "$work" || tl_fail "chmod failed"; fi
        ;;
    swapped-link)
        # The link replaces the file in one step, as another user's rename would.
        mkfifo "$XS_DIR/fifo" && ln -s "$XS_DIR/fifo" "$work/.swap" && mv -T "$work/.swap" "$work/config.ini" ||
            tl_fail "cannot swap in the link"
        ;;
    renamed-dir)
        mv -T "$work" "$work.moved" || tl_fail "cannot rename the work folder"
        work=$work.moved E2E_VELKARO_LOG=$work.moved/velkaro.log
        ;;
    writable) ;;
    *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
before_listing=$(ls -A "$work")

answered() { e2e_gone || e2e_message_box 0 >/dev/null; }  # it ended, or it is telling the user
e2e_menu_exit answered

if [ "$CASE" = writable ] || [ "$CASE" = renamed-dir ] || [ "$CASE" = readonly-dir ]; then
    tl_wait_for 5 e2e_gone || tl_fail "does not end"
    e2e_ended_cleanly
    e2e_message_box 1 >/dev/null && tl_fail "a message showed although the file was saved"
    ! grep -q note=old "$work/config.ini" || tl_fail "exit did not write config.ini"
    # The units it read at start-up, then the position; nothing else.
    grep -qzP '^sendUnit=MB\r\ngetUnit=B\r\nWindowX=-?[0-9]+\r\nWindowY=-?[0-9]+$' "$work/config.ini" ||
        tl_fail "the saved text differs: $(od -c "$work/config.ini" | head)"
    [ "$(ls -A "$work")" = "$before_listing" ] || tl_fail "a temporary file was left: $(ls -A "$work")"
    tl_pass "$CASE: saved at exit where it can be written, without a question"
fi

box=$(e2e_message_box 10) || tl_fail "not saved, and the user is not told: $(e2e_gone && echo ended; tail -n 5 "$E2E_VELKARO_LOG")"
e2e_gone && tl_fail "ended before the message was closed"
[ -n "${E2E_KEEP:-}" ] && e2e_shot "$E2E_KEEP/exit-$CASE.ppm"
echo "ok: message at exit ($(xdotool getwindowname "$box"))"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
tl_wait_for 5 e2e_gone || tl_fail "does not end once the message is closed"
e2e_ended_cleanly

if [ "$CASE" = swapped-link ]; then
    # Neither the link nor what it points to may have been replaced.
    [ -L "$work/config.ini" ] && [ "$(readlink "$work/config.ini")" = "$XS_DIR/fifo" ] && [ -p "$XS_DIR/fifo" ] ||
        tl_fail "the link or its target was replaced: $(ls -l "$work/config.ini" "$XS_DIR/fifo")"
else
    cmp -s "$XS_DIR/config.before" "$work/config.ini" || tl_fail "the old config.ini changed: $(od -c "$work/config.ini" | head)"
fi
[ "$(ls -A "$work")" = "$before_listing" ] || tl_fail "a temporary file was left: $(ls -A "$work")"
tl_pass "$CASE: the old config.ini is untouched and the user was told at exit"
