#!/usr/bin/env bash
# doorkit_add_screen_test in a door author's project outside the tree: the
# installed examples, configured against the installed kit, pass their
# screen tests; a door gets {node} and {dropfile} as meant; a changed
# expected screen fails with the difference; a door that never ends is
# stopped at the timeout and fails, unless 124 is the exit code the test
# expects.
#   screen_tests.sh <prefix> <docdir> <work directory>
set -euo pipefail
prefix=$1 docdir=$2 work=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
project=$work/project
cp -r "$prefix/$docdir/examples" "$project"
chmod -R u+w "$project"
cat >>"$project/CMakeLists.txt" <<'CMAKE'
# {node} and {dropfile} are replaced, and with neither the node directory
# comes last: each little door exits 0 only with exactly the arguments meant.
doorkit_add_screen_test(args-node COMMAND sh -c "test $# = 1 && test -d \"$1\" && test \"$(basename \"$1\")\" = node1" sh {node})
doorkit_add_screen_test(args-dropfile COMMAND sh -c "test $# = 2 && test \"$1\" = --dropfile && test -f \"$2\"" sh --dropfile {dropfile}
                        BOARD dorinfo BOARD_OPTIONS --lower-case)
doorkit_add_screen_test(args-appended COMMAND sh -c "test $# = 2 && test \"$1\" = -v && test -d \"$2/../door\"" sh -v)
# The door's own files are beside it on the board; CLOCK reaches the door.
doorkit_add_screen_test(files-beside COMMAND sh -c "test \"$(cat SCORES.TXT)\" = 'MARY 42' && test -f art/TITLE.ANS" sh
                        FILES data/SCORES.TXT art)
doorkit_add_screen_test(clock-set COMMAND sh -c "test \"$DOORKIT_TEST_CLOCK\" = 1767225600" sh CLOCK 1767225600)
doorkit_add_screen_test(never-ends COMMAND hello-door SCREEN_OPTIONS --timeout 2)
doorkit_add_screen_test(never-ends-as-expected COMMAND hello-door SCREEN_OPTIONS --timeout 2 EXIT 124)
CMAKE

mkdir -p "$project/data" "$project/art"
echo "MARY 42" >"$project/data/SCORES.TXT"
echo "title" >"$project/art/TITLE.ANS"

cmake -S "$project" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the project did not configure against the installed kit"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the project did not build"; }

ctest --test-dir "$work/build" -R '^hello-' --output-on-failure >"$work/pass.log" 2>&1 ||
    { cat "$work/pass.log"; fail "the example doors' screen tests did not pass"; }
grep -q "100% tests passed, 0 tests failed out of 2" "$work/pass.log" || { cat "$work/pass.log"; fail "not two screen tests"; }

ctest --test-dir "$work/build" -R '^args-' --output-on-failure >"$work/args.log" 2>&1 ||
    { cat "$work/args.log"; fail "the door did not get the arguments meant"; }
grep -q "100% tests passed, 0 tests failed out of 3" "$work/args.log" || { cat "$work/args.log"; fail "not three argument tests"; }
ctest --test-dir "$work/build" -R '^(files-beside|clock-set)$' --output-on-failure >"$work/files.log" 2>&1 ||
    { cat "$work/files.log"; fail "the door's files or the test clock did not reach it"; }
grep -q "100% tests passed, 0 tests failed out of 2" "$work/files.log" || { cat "$work/files.log"; fail "not two tests of files and clock"; }
ctest --test-dir "$work/build" -R '^never-ends-as-expected$' >"$work/expected-124.log" 2>&1 ||
    { cat "$work/expected-124.log"; fail "a test expecting the timeout's 124 failed"; }
if ctest --test-dir "$work/build" -R '^never-ends$' --output-on-failure >"$work/hang.log" 2>&1; then
    fail "a door that never ends passed"
fi
grep -q "did not end within 2 s" "$work/hang.log" || { cat "$work/hang.log"; fail "the hanging door's test does not say why"; }
grep -q "The door ended with 124, not 0" "$work/hang.log" || { cat "$work/hang.log"; fail "no exit code 124"; }

sed -i 's/is a fine choice/was a fine choice/' "$project/screens/hello-door-greets.screen"
if ctest --test-dir "$work/build" -R '^hello-door-greets$' --output-on-failure >"$work/changed.log" 2>&1; then
    fail "the screen test passed with a changed expected screen"
fi
grep -q '^-Trade Wars was a fine choice.$' "$work/changed.log" && grep -q '^+Trade Wars is a fine choice.$' "$work/changed.log" ||
    { cat "$work/changed.log"; fail "the failure does not show the difference"; }
rm -rf "$work"
echo "the installed kit's screen tests pass in a project of its own, and fail on a changed screen or a hanging door"
