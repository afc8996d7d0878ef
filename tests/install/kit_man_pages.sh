#!/usr/bin/env bash
# Every routine of the kit's C header has its installed manual page (a page
# of its own, or a link to the page it shares), and every page renders
# without a warning through groff, mandoc's lint and man (man_lint.sh).
# Skipped (exit 77) only when groff is not installed.
#   kit_man_pages.sh <the C header> <directory of the installed man3 pages>
set -euo pipefail
header=$1 dir=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=man_lint.sh
source "$(dirname "$0")/man_lint.sh"

if ! command -v groff >/dev/null 2>&1; then
    echo "groff is not installed (Debian package groff-base): the kit's pages are not checked"
    exit 77
fi

routines=$(grep -oE '\bdk_[a-z_]+\(' "$header" | tr -d '(' | sort -u)
[ -n "$routines" ] || fail "no routine found in $header"
missing=""
for routine in $routines; do
    [ -e "$dir/$routine.3" ] || missing="$missing $routine"
done
[ -z "$missing" ] || fail "routines of the C header without a manual page:$missing"

for page in "$dir"/*.3; do
    [ -L "$page" ] && continue
    lint_man_page "$page"
done
[ -s "$dir/doorkit.3" ] || fail "doorkit(3) is missing"
[ -s "$dir/doorkit-cxx.3" ] || fail "doorkit-cxx(3), the C++ face's page, is missing"
echo "$(echo "$routines" | wc -w) routines of the C header, each with its page; every page renders cleanly"
