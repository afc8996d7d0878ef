#!/usr/bin/env bash
# A fresh clone of the sources for a test that builds them anew: the files git
# knows (committed or not, ignored ones left out), copied without any build
# directory. Outside a git work tree the sources are used as they are.
#   clone_sources.sh <source directory> <clone directory>; prints the directory to build
set -euo pipefail
src=$1
clone=$2
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mkdir -p "$clone"
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -I{} sh -c 'test ! -e "$1" || cp --parents -P "$1" "$2"' _ {} "$clone")
    echo "$clone"
else
    echo "$src"
fi
