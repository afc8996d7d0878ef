#!/usr/bin/env bash
# A machine without GoogleTest and libvterm: configure a fresh copy of the
# sources in a new build directory with GoogleTest hidden and a pkg-config that finds nothing.
# Configure must say what is missing and leave the tests out, and the build
# must give the programs and the board maker, which then work.
#   fresh_configure.sh <source directory> <work directory>
set -euo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

# pkg-config that knows no package at all.
cat >"$work/pkg-config" <<'PC'
#!/bin/sh
[ "$1" = "--version" ] && { echo 0.29.2; exit 0; }
exit 1
PC
chmod +x "$work/pkg-config"

fail() { echo "FAIL: $*" >&2; exit 1; }

src=$("$(dirname "$0")/clone_sources.sh" "$src" "$work/clone")

cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DPKG_CONFIG_EXECUTABLE="$work/pkg-config" \
      >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
grep -q "Tests not configured" "$work/configure.log" || fail "configure did not say the tests are left out"
grep -q "GoogleTest" "$work/configure.log" || fail "configure did not name GoogleTest"
grep -q "libvterm" "$work/configure.log" || fail "configure did not name libvterm"
grep -q "doorkit-screen is not built: libvterm was not found" "$work/configure.log" ||
    fail "configure did not say that doorkit-screen is left out"
[ ! -e "$work/build/tests" ] || fail "the tests were configured"

cmake --build "$work/build" -j "${BUILD_JOBS:-4}" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build failed"; }
for program in quizgate quizgate-setup doorkit-board; do
    [ -x "$work/build/$program" ] || fail "$program was not built"
done
[ ! -e "$work/build/doorkit-screen" ] || fail "doorkit-screen was built without libvterm"

# The demo works from this build: a board, and the door's version on it.
"$work/build/doorkit-board" "$work/board" >/dev/null || fail "the board maker failed"
[ -f "$work/board/node1/XTRN.DAT" ] && [ -f "$work/board/door/QUIZGATE.CFG" ] || fail "the board is incomplete"
"$work/build/quizgate" --version | grep -q "^quizgate " || fail "quizgate --version"
"$work/build/quizgate-setup" --version | grep -q "^quizgate-setup " || fail "quizgate-setup --version"
rm -rf "$work"
echo "configured without the tests' dependencies; built and ran both programs and the board maker"
