#!/usr/bin/env bash
# The board maker: a wrong command line is a usage error (exit 2) that
# clears no directory; the board `make demo` runs on has a caller of its own
# on each node, the node records and a message waiting; every format and
# file-name case puts node 1's drop file where the printed command line says.
#   doorkit_board.sh <doorkit-board> <work directory>
set -euo pipefail
maker=$1
work=$2
rm -rf "$work"
mkdir -p "$work/keep"
touch "$work/keep/file"
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
for args in "" "keep --format dos" "keep --nodes 0" "keep --nodes" "keep --level x" "keep --bogus 1"; do
    status=0
    # shellcheck disable=SC2086
    "$maker" $args >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    grep -q "^doorkit-board: " "$work/err" || fail "'$args' said nothing on standard error"
done
[ -f "$work/keep/file" ] || fail "a wrong command line cleared the directory"
"$maker" --help | grep -q "^usage: doorkit-board DIR" || fail "--help gives no usage"

"$maker" "$work/board" --door Quizgate >/dev/null || fail "the board was not made"
names=$(for node in 1 2 3 4; do sed -n 1p "$work/board/node$node/XTRN.DAT"; done | sort -u | wc -l)
[ "$names" -eq 4 ] || fail "the four nodes' drop files name $names different callers"
[ "$(sed -n 33p "$work/board/node1/XTRN.DAT" | tr -d '\r')" = Quizgate ] || fail "--door is not the first program"
[ "$(stat -c %s "$work/board/ctrl/NODE.DAB")" -eq 60 ] || fail "NODE.DAB is not four records"
[ -s "$work/board/data/MSGS/0003.MSG" ] || fail "no message waits for user 3"

for format in xtrn door.sys door32.sys dorinfo chain; do
    for case_option in "" --lower-case; do
        # shellcheck disable=SC2086
        line=$("$maker" "$work/f" --format "$format" --nodes 2 $case_option)
        drop=${line##* --dropfile }
        [ -f "$drop" ] || fail "$format $case_option: the printed drop file $drop is not there"
        dir=$(echo "$line" | sed -n 's/^cd \(.*\) && DOOR --dropfile .*/\1/p')
        [ -n "$dir" ] && [ -d "$dir" ] || fail "$format: the printed directory '$dir' is not there"
        [ -z "$case_option" ] || [ "$(basename "$drop")" = "$(basename "$drop" | tr 'A-Z' 'a-z')" ] \
            || fail "$format: $drop is not in lower case"
        [ -e "$work/f/node2" ] || fail "$format: no node 2"
    done
done
rm -rf "$work"
echo "doorkit-board refuses a wrong command line and makes every format's board"
