#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx-check in a git checkout reads the files git tracks, nothing
# else: a build folder inside the tree (dpkg-buildpackage's obj-*/) full of
# generated files without a licence line passes, and a tracked file without
# one is named and fails the check.
# Usage: spdx_check_tracked.sh
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
command -v git >/dev/null || tl_skip "no git"
tree=$(mktemp -d) || tl_fail "no temporary folder"
trap 'rm -rf "$tree"' EXIT
cd "$tree" || tl_fail "cannot enter $tree"
git init -q . || tl_fail "git init fails"
mkdir scripts obj-x86_64-linux-gnu
cp "$TL_TOP/scripts/spdx-check" scripts/
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint kept;\n' >kept.cpp
printf 'int generated;\n' >obj-x86_64-linux-gnu/moc_generated.cpp
printf 'cmake_minimum_required(VERSION 3.25)\n' >obj-x86_64-linux-gnu/CMakeLists.txt
git add kept.cpp scripts/spdx-check || tl_fail "git add fails"

out=$(bash scripts/spdx-check 2>&1) || tl_fail "untracked files without a licence line fail the check: $out"
printf 'int unlicensed;\n' >unlicensed.cpp
git add unlicensed.cpp
out=$(bash scripts/spdx-check 2>&1) && tl_fail "a tracked file without a licence line passes: $out"
grep -qx unlicensed.cpp <<<"$out" || tl_fail "the file without a licence line is not named: $out"
grep -q obj-x86_64-linux-gnu <<<"$out" && tl_fail "files of the build folder are read: $out"
tl_pass "spdx-check reads the tracked files only"
