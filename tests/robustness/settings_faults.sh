#!/usr/bin/env bash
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
# No -e: the X session's exit trap tolerates no errexit; every step checks itself.
set -uo pipefail
VELKARO_REAL=$1 CASE=$2
RB_DIR=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$RB_DIR/../e2e
# shellcheck source=../e2e/e2e_common.sh
source "$E2E_DIR/e2e_common.sh"
e2e_enter_namespaces "$@"

XS_TIMEOUT=100
# shellcheck source=../support/xserver/xsession.sh
source "$RB_DIR/../support/xserver/xsession.sh"
# shellcheck source=robust_common.sh
source "$RB_DIR/robust_common.sh"
xs_start --grey
e2e_make_link

work=$XS_DIR/work
mkdir -p "$work" || xs_fail "作業フォルダを作れません"
if [ "$CASE" = full-fs ] || [ "$CASE" = full-fs-readonly-dir ]; then
    # A disk of its own, small enough to fill at once (the mount namespace is ours).
    mount -t tmpfs -o size=256k,mode=0755 tmpfs "$work" || xs_skip "tmpfs をマウントできません"
    # Unmounted before the session folder goes, or its removal stops at the mount point.
    trap 'umount "$work" 2>/dev/null; xs_stop' EXIT
fi

# The old file holds a line the program never writes, so any save would show.
if [ "$CASE" = full-fs-readonly-dir ]; then
    # Its first block a hole (a first line of NULs, an unknown key): written in
    # place, the new text needs a block the full disk cannot give.
    truncate -s 4096 "$work/config.ini" || xs_fail "config.ini を用意できません"
    printf '\r\n' >>"$work/config.ini"
fi
printf 'sendUnit=MB\r\ngetUnit=B\r\nWindowX=7500\r\nWindowY=450\r\nnote=old\r\n' >>"$work/config.ini"
cp "$work/config.ini" "$XS_DIR/config.before" || xs_fail "config.ini を用意できません"

# Namespace root may write anywhere it is mapped, whatever the mode bits say; the
# program runs as a user without capabilities, as it would on a desktop.
VELKARO=$XS_DIR/velkaro-no-caps
cat >"$VELKARO" <<EOF
#!/bin/sh
exec setpriv --bounding-set=-all --inh-caps=-all --ambient-caps=-all \\
    --securebits=+noroot,+noroot_locked,+no_setuid_fixup,+no_setuid_fixup_locked -- "$VELKARO_REAL" "\$@"
EOF
chmod +x "$VELKARO" || xs_fail "起動スクリプトを作れません"
e2e_start_velkaro "$work"
e2e_wait_strip 40 "$XS_DIR/start.ppm"  # screenshots stay out of the folder under test

case $CASE in
    readonly-dir) chmod 0555 "$work" || xs_fail "chmod できません" ;;
    readonly-file) chmod 0444 "$work/config.ini" || xs_fail "chmod できません" ;;
    readonly-dir-file) chmod 0444 "$work/config.ini" && chmod 0555 "$work" || xs_fail "chmod できません" ;;
    full-fs | full-fs-readonly-dir)
        dd if=/dev/zero of="$work/filler" bs=4k 2>/dev/null || true
        [ "$(df --output=avail "$work" | tail -n1 | tr -d ' ')" = 0 ] || xs_fail "tmpfs が満杯になりません"
        if [ "$CASE" = full-fs-readonly-dir ]; then chmod 0555 "$work" || xs_fail "chmod できません"; fi
        ;;
    swapped-link)
        # The link replaces the file in one step, as another user's rename would.
        mkfifo "$XS_DIR/fifo" && ln -s "$XS_DIR/fifo" "$work/.swap" && mv -T "$work/.swap" "$work/config.ini" ||
            xs_fail "リンクに差し替えられません"
        ;;
    renamed-dir)
        mv -T "$work" "$work.moved" || xs_fail "作業フォルダの名前を変えられません"
        work=$work.moved E2E_VELKARO_LOG=$work.moved/velkaro.log
        ;;
    writable) ;;
    *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
before_listing=$(ls -A "$work")

gone() { [ ! -e "/proc/$E2E_VELKARO_PID" ] || grep -q '^State:.*Z' "/proc/$E2E_VELKARO_PID/status"; }
answered() { gone || rb_message_box 0 >/dev/null; }  # it ended, or it is telling the user
ended_cleanly() {  # exit status 0: no sanitizer report at exit either
    wait "$E2E_VELKARO_PID"
    local status=$?
    [ "$status" = 0 ] || xs_fail "終了コード $status: $(tail -n 20 "$E2E_VELKARO_LOG")"
}
rb_menu_exit answered

if [ "$CASE" = writable ] || [ "$CASE" = renamed-dir ] || [ "$CASE" = readonly-dir ]; then
    xs_wait_for 5 gone || xs_fail "終了しません"
    ended_cleanly
    rb_message_box 1 >/dev/null && xs_fail "保存できたのにメッセージが出ました"
    ! grep -q note=old "$work/config.ini" || xs_fail "終了で config.ini が書かれていません"
    # The units it read at start-up, then the position; nothing else.
    grep -qzP '^sendUnit=MB\r\ngetUnit=B\r\nWindowX=-?[0-9]+\r\nWindowY=-?[0-9]+$' "$work/config.ini" ||
        xs_fail "保存された内容が違います: $(od -c "$work/config.ini" | head)"
    [ "$(ls -A "$work")" = "$before_listing" ] || xs_fail "一時ファイルが残りました: $(ls -A "$work")"
    echo "PASS: $CASE: 書ける場所では終了で保存し、何も尋ねません"
    exit 0
fi

box=$(rb_message_box 10) || xs_fail "保存できなかったのに何も知らされません: $(gone && echo ended; tail -n 5 "$E2E_VELKARO_LOG")"
gone && xs_fail "メッセージを閉じる前に終了しました"
[ -n "${RB_KEEP:-}" ] && rb_shot "$RB_KEEP/exit-$CASE.ppm"
echo "ok: 終了時のメッセージ ($(xdotool getwindowname "$box"))"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
xs_wait_for 5 gone || xs_fail "メッセージを閉じても終了しません"
ended_cleanly

if [ "$CASE" = swapped-link ]; then
    # Neither the link nor what it points to may have been replaced.
    [ -L "$work/config.ini" ] && [ "$(readlink "$work/config.ini")" = "$XS_DIR/fifo" ] && [ -p "$XS_DIR/fifo" ] ||
        xs_fail "リンクかその先が置き換えられました: $(ls -l "$work/config.ini" "$XS_DIR/fifo")"
else
    cmp -s "$XS_DIR/config.before" "$work/config.ini" || xs_fail "元の config.ini が変わりました: $(od -c "$work/config.ini" | head)"
fi
[ "$(ls -A "$work")" = "$before_listing" ] || xs_fail "一時ファイルが残りました: $(ls -A "$work")"
echo "PASS: $CASE: 元の config.ini はそのままで、終了時に知らされました"
