#!/usr/bin/env bash
# cmake --install into an empty prefix puts every file a system operator and
# a door author need in its place.
#   install_files.sh <build directory> <prefix> <bindir> <libdir> <includedir> <mandir> <docdir>
set -euo pipefail
build=$1 prefix=$2 bindir=$3 libdir=$4 includedir=$5 mandir=$6 docdir=$7

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

for program in quizgate quizgate-setup doorkit-board doorkit-screen; do
    [ -x "$prefix/$bindir/$program" ] || fail "$bindir/$program is missing or not executable"
done
expected=(
    "$mandir/man1/quizgate.1"
    "$mandir/man1/quizgate-setup.1"
    "$mandir/man1/doorkit-board.1"
    "$mandir/man1/doorkit-screen.1"
    "$libdir/cmake/DoorKit/DoorKitScreenTest.cmake"
    "$libdir/cmake/DoorKit/DoorKitScreenTestRun.cmake"
    "$docdir/examples/screens/hello-door-greets.screen"
    "$docdir/examples/screens/hello-c-on-door32.screen"
    "$mandir/man3/doorkit.3"
    "$includedir/doorkit/doorkit.h"
    "$docdir/examples/hello_c.c"
    "$libdir/libdoorkit.a"
    "$includedir/doorkit/door.h"
    "$includedir/doorkit/fixed_text.h"
    "$includedir/doorkit/platform.h"
    "$includedir/doorkit/context.h"
    "$includedir/doorkit/caller.h"
    "$includedir/doorkit/host.h"
    "$includedir/doorkit/start.h"
    "$libdir/cmake/DoorKit/DoorKitConfig.cmake"
    "$libdir/cmake/DoorKit/DoorKitConfigVersion.cmake"
    "$libdir/cmake/DoorKit/DoorKitTargets.cmake"
    "$libdir/pkgconfig/doorkit.pc"
    "$docdir/README.md"
    "$docdir/docs/operators.md"
    "$docdir/docs/door-authors.md"
    "$docdir/docs/maintainers.md"
    "$docdir/docs/performance.md"
    "$docdir/QUIZGATE.CFG"
    "$docdir/QUIZGATE.CFG.txt"
    "$docdir/examples/hello_door.cpp"
    "$docdir/examples/CMakeLists.txt"
)
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "$file is missing or empty"
done

# The sample has the 29 lines of QUIZGATE.CFG, each ending in CR LF, and its
# explanation covers every one of them.
lines=$(tr -cd '\n' <"$prefix/$docdir/QUIZGATE.CFG" | wc -c)
crlf=$(grep -c $'\r$' "$prefix/$docdir/QUIZGATE.CFG" || true)
[ "$lines" -eq 29 ] && [ "$crlf" -eq 29 ] || fail "the sample QUIZGATE.CFG has $lines lines, $crlf with CR LF"
# Headings "Line N:" and "Lines A to B:" name the lines each part explains.
uncovered=$(awk '
    /^Line [0-9]+:/ { n = $2; sub(":", "", n); seen[n + 0] = 1 }
    /^Lines [0-9]+ to [0-9]+:/ { b = $4; sub(":", "", b); for (i = $2 + 0; i <= b + 0; ++i) seen[i] = 1 }
    END { for (i = 1; i <= 29; ++i) if (!(i in seen)) printf "%d ", i }' "$prefix/$docdir/QUIZGATE.CFG.txt")
[ -z "$uncovered" ] || fail "QUIZGATE.CFG.txt does not explain line(s) $uncovered"

# The installed programs run from the prefix.
"$prefix/$bindir/quizgate" --version | grep -q "^quizgate " || fail "installed quizgate --version"
"$prefix/$bindir/quizgate-setup" --version | grep -q "^quizgate-setup " || fail "installed quizgate-setup --version"
echo "installed into $prefix: ${#expected[@]} files and both programs"
