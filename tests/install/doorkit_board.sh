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

# The message for node 2's caller is there from three nodes on (its sender
# is on node 3), with its flag in node 2's record; with two nodes neither.
node2_flags() { od -An -tu2 -j 22 -N 2 "$1/ctrl/NODE.DAB" | tr -d ' '; }
"$maker" "$work/three" --nodes 3 >/dev/null || fail "three nodes' board not made"
[ "$(node2_flags "$work/three")" -eq 8 ] || fail "node 2's record does not flag the message: $(node2_flags "$work/three")"
[ -s "$work/three/data/MSGS/0003.MSG" ] || fail "no message waits on three nodes"
"$maker" "$work/two" --nodes 2 >/dev/null || fail "two nodes' board not made"
[ "$(node2_flags "$work/two")" -eq 0 ] || fail "node 2's record flags a message on two nodes"
[ ! -e "$work/two/data/MSGS/0003.MSG" ] || fail "a message from node 3 on a board of two nodes"

# A directory it did not make is never emptied or replaced, and one it
# cannot make is said so: exit 1 and a line each, nothing changed.
refused() {
    status=0
    "$maker" "$1" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "'$1' ended with $status, not 1"
    grep -q "^doorkit-board: $2" "$work/err" || fail "'$1': $(cat "$work/err")"
}
refused "$work/keep" "holds files that doorkit-board did not make"
(cd "$work/keep" && refused . "holds files that doorkit-board did not make")
[ -f "$work/keep/file" ] || fail "a directory of someone else's files was emptied"
echo "an operator's notes" >"$work/notes.txt"
refused "$work/notes.txt" "is there and is no directory"
[ "$(cat "$work/notes.txt")" = "an operator's notes" ] || fail "a file given as DIR was replaced"
refused "$work/notes.txt/board" "can't make the directory"
mkdir "$work/empty"
(cd "$work/empty" && "$maker" . >/dev/null) || fail "an empty current directory was not made a board"
echo "left from a try" >"$work/empty/node1/scratch"
(cd "$work/empty" && "$maker" . --nodes 2 >/dev/null) || fail "a board made before was not made again"
[ ! -e "$work/empty/node1/scratch" ] && [ ! -e "$work/empty/node3" ] || fail "the board made before was not emptied"

rm -rf "$work"
echo "doorkit-board refuses a wrong command line and a directory it did not make, and makes every format's board"
