#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test script of this tree from a copy of tests/ under /tmp/velkaro-…,
# as from a clone a CI service made there (whose name is much like the
# instance lock's folder /tmp/velkaro-UID), and returns its exit status.
#   from_tmp_checkout.sh SCRIPT [ARGS...]   (SCRIPT relative to the tree's top)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
script=$1; shift
checkout=$(mktemp -d /tmp/velkaro-checkout.XXXXXX) || exit 1
trap 'rm -rf "$checkout"' EXIT
cp -r "$top/tests" "$checkout/" || exit 1
echo "from_tmp_checkout: $checkout/$script"
bash "$checkout/$script" "$@"
