#!/usr/bin/env bash
# What the test suite needs beyond the programs' compiler, installed when it
# is missing on Debian or Ubuntu: with apt-get as root or through sudo that
# asks no password; otherwise this stops with the command to run.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libvterm-dev groff-base mandoc clang libclang-rt-dev strace dpkg-dev libsodium-dev)

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian or Ubuntu system: install GoogleTest, libvterm, pkg-config and groff" \
         "with the system's own tools; configure says what it cannot find." >&2
    exit 0
fi

missing=()
for pkg in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "The tests need these packages, which are not installed: ${missing[*]}" >&2
    echo "Install them with this command, then run make test again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

echo "Installing what the tests need: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q </dev/null
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
