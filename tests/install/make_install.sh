#!/usr/bin/env bash
# `make install` as the README gives it, on a fresh clone: it builds what it
# installs and nothing else (no test program or example door), in Release,
# and installs the programs stripped.
#   make_install.sh <source directory> <work directory>
set -euo pipefail
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

src=$("$(dirname "$0")/clone_sources.sh" "$1" "$work/clone")
build=$work/build
make -C "$src" install INSTALL_BUILD="$build" PREFIX="$work/prefix" JOBS="${BUILD_JOBS:-4}" \
    >"$work/install.log" 2>&1 || { tail -40 "$work/install.log"; fail "make install failed"; }

grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" || fail "the install build is not a Release build"
for built in unit_tests e2e_tests hello-door hello-c kit-bench; do
    [ -z "$(find "$build" -name "$built" -type f)" ] || fail "make install built $built, which it does not install"
done
for program in quizgate quizgate-setup; do
    installed=$work/prefix/bin/$program
    [ -x "$installed" ] || fail "$program was not installed"
    readelf -S "$installed" | grep -q '\.symtab' && fail "$program is installed with its symbol table"
    readelf -S "$installed" | grep -q '\.debug_' && fail "$program is installed with debugging information"
    "$installed" --version | grep -q "^$program " || fail "$program --version"
done
rm -rf "$work"
echo "make install built only what it installs and installed stripped programs"
