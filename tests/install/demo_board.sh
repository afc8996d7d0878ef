#!/usr/bin/env bash
# The demo board maker: an option or a wrong count of arguments is a usage
# error (exit 2) that clears no directory; a board has a caller of its own on
# each node and a message waiting.
#   demo_board.sh <quizgate-demo-board> <work directory>
set -euo pipefail
maker=$1
work=$2
rm -rf "$work"
mkdir -p "$work/--help"
touch "$work/--help/keep"
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
for args in "--help" "-x" "" "one two"; do
    status=0
    # shellcheck disable=SC2086
    "$maker" $args >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    grep -q "^usage: " "$work/err" || fail "'$args' printed no usage line"
done
[ -f "$work/--help/keep" ] || fail "an option was taken for the directory to clear"

"$maker" "$work/board" >/dev/null || fail "the board was not made"
names=$(for node in 1 2 3 4; do sed -n 1p "$work/board/node$node/XTRN.DAT"; done | sort -u | wc -l)
[ "$names" -eq 4 ] || fail "the four nodes' drop files name $names different callers"
[ -s "$work/board/data/MSGS/0003.MSG" ] || fail "no message waits for user 3"
rm -rf "$work"
echo "the demo board maker refuses options and makes a board with four callers"
