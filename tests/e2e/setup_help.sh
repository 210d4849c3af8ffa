#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/setup --help starts with what the script does and lists its jobs;
# the licence line of its header is no part of the help.
# Usage: setup_help.sh
set -uo pipefail
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
help=$(bash "$TL_TOP/scripts/setup" --help) || tl_fail "scripts/setup --help fails"
first=$(head -n 1 <<<"$help")
case $first in Installs\ *) ;; *) tl_fail "the help starts with \"$first\"" ;; esac
grep -q SPDX <<<"$help" && tl_fail "the help shows the licence line: $help"
for job in run test fuzz bench package screenshot; do
    grep -q "^ *$job " <<<"$help" || tl_fail "the help does not list the job $job"
done
tl_pass "scripts/setup --help: $first"
