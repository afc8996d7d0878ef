#!/usr/bin/env bash
# `make install` as the README gives it, on a fresh clone: it builds what it
# installs and nothing else (no test program or example door), in Release,
# and installs the programs stripped; `make deb` then packages exactly
# those files under /usr, with the door's version and its dependencies.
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

# `make deb` packages the same build: what make install installed, under /usr.
make -C "$src" deb INSTALL_BUILD="$build" JOBS="${BUILD_JOBS:-4}" >"$work/deb.log" 2>&1 ||
    { tail -40 "$work/deb.log"; fail "make deb failed"; }
deb=$(ls "$build"/quizgate_*.deb)
version=$("$work/prefix/bin/quizgate" --version | sed -n 's/^quizgate \([0-9.]*\) .*/\1/p')
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the door's ($version)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package's dependencies were not worked out"
dpkg-deb -x "$deb" "$work/root"
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
(cd "$work/root/usr" && find . -type f | sort) >"$work/packaged"
diff "$work/installed" "$work/packaged" || fail "the package holds other files than make install installs"
for file in bin/quizgate bin/quizgate-setup bin/doorkit-board lib/libdoorkit.a include/doorkit/door.h \
            lib/pkgconfig/doorkit.pc lib/cmake/DoorKit/DoorKitConfig.cmake share/man/man1/quizgate.1 \
            share/man/man3/dk_start.3 share/doc/quizgate/README.md share/doc/quizgate/examples/hello_door.cpp; do
    [ -f "$work/root/usr/$file" ] || fail "the package holds no $file"
done
"$work/root/usr/bin/quizgate" --version | grep -q "^quizgate $version " || fail "the packaged quizgate does not run"
rm -rf "$work"
echo "make install built only what it installs and installed stripped programs; make deb packages them"
