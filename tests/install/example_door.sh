#!/usr/bin/env bash
# A door author's project on the installed kit: the installed example door
# is configured and built as a separate CMake project through
# find_package(DoorKit), and compiled once more with the flags pkg-config
# gives for doorkit; each build then runs its start-up under a
# pseudo-terminal through the example door's end-to-end test.
#   example_door.sh <prefix> <libdir> <docdir> <work directory> <e2e test program>
set -euo pipefail
prefix=$1 libdir=$2 docdir=$3 work=$4 e2e=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# The library's own names are doorkit:: (C++) and dk_ (C) only, so a door's
# names of its own never clash with them. Weak and vague symbols (V, W) are
# the standard library's template instances, which every program may have.
stray=$(nm -C --defined-only "$prefix/$libdir/libdoorkit.a" |
        awk '$2 ~ /^[TDBRSGC]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
        grep -v -e '^doorkit::' -e '^dk_' | sort -u || true)
[ -z "$stray" ] || fail "the library defines global names outside doorkit:: and dk_: $stray"

cmake -S "$prefix/$docdir/examples" -B "$work/cmake-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the example's project did not configure against the installed kit"; }
found=$(sed -n 's/^DoorKit_DIR:PATH=//p' "$work/cmake-build/CMakeCache.txt")
[ "$found" = "$prefix/$libdir/cmake/DoorKit" ] || fail "find_package(DoorKit) found '$found', not the installed kit"
cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the example did not build"; }

doors=("$work/cmake-build/hello-door")
c_doors=("$work/cmake-build/hello-c")

# A project of C alone links the kit through its CMake package.
mkdir -p "$work/c-only"
cp "$prefix/$docdir/examples/hello_c.c" "$work/c-only/"
cat >"$work/c-only/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(c_only_door C)
find_package(DoorKit REQUIRED)
add_executable(hello-c hello_c.c)
target_link_libraries(hello-c PRIVATE DoorKit::doorkit)
CMAKE
cmake -S "$work/c-only" -B "$work/c-only-build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/c-only.log" 2>&1 &&
    cmake --build "$work/c-only-build" >>"$work/c-only.log" 2>&1 ||
    { cat "$work/c-only.log"; fail "a project of C alone did not link the kit"; }
c_doors+=("$work/c-only-build/hello-c")
if command -v pkg-config >/dev/null 2>&1; then
    flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" PKG_CONFIG_LIBDIR=/nonexistent \
            pkg-config --cflags --libs doorkit) || fail "pkg-config does not find doorkit.pc"
    # shellcheck disable=SC2086 # the flags are words
    c++ -o "$work/hello-door-pc" "$prefix/$docdir/examples/hello_door.cpp" $flags ||
        fail "the example did not build with pkg-config's flags: $flags"
    doors+=("$work/hello-door-pc")
    # The C door with a C compiler alone, as strict as C11 gets.
    # shellcheck disable=SC2086
    cc -std=c11 -Wall -Wextra -Werror -pedantic -o "$work/hello-c-pc" "$prefix/$docdir/examples/hello_c.c" $flags ||
        fail "the C example did not build with cc and pkg-config's flags: $flags"
    c_doors+=("$work/hello-c-pc")
fi

for door in "${doors[@]}" "${c_doors[@]}"; do
    # The kit's package links the C++ runtime in, as the programs have it.
    ! ldd "$door" | grep -q 'libstdc++' || fail "$door loads the shared libstdc++"
done
for door in "${doors[@]}"; do
    EXAMPLE_DOOR_BIN="$door" "$e2e" --gtest_filter='ExampleDoor.*' --gtest_brief=1 ||
        fail "$door did not pass the example door's end-to-end test"
done
for door in "${c_doors[@]}"; do
    EXAMPLE_C_DOOR_BIN="$door" "$e2e" --gtest_filter='ExampleCDoor.*' --gtest_brief=1 ||
        fail "$door did not pass the C example door's end-to-end test"
done
rm -rf "$work"
echo "the example doors built against the installed kit (C++ ${#doors[@]} ways, C ${#c_doors[@]}) and ran"
