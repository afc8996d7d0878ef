#!/usr/bin/env bash
# Every routine of the kit's C header has its installed manual page (a page
# of its own, or a link to the page it shares), and every page renders
# without a warning through groff and mandoc's lint. Skipped (exit 77) only
# when groff is not installed.
#   kit_man_pages.sh <the C header> <directory of the installed man3 pages>
set -euo pipefail
header=$1 dir=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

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
    warnings=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    if command -v mandoc >/dev/null 2>&1; then
        warnings=$(mandoc -T lint -W style "$page" 2>&1) || fail "mandoc lint on $page: $warnings"
        [ -z "$warnings" ] || fail "mandoc lint on $page: $warnings"
    fi
done
[ -s "$dir/doorkit.3" ] || fail "doorkit(3) is missing"
echo "$(echo "$routines" | wc -w) routines of the C header, each with its page; every page renders cleanly"
