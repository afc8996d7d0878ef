#!/usr/bin/env bash
# The installed manual pages of section 1 render without a warning
# (man_lint.sh) and hold the sections man-pages(7) asks for. Skipped (exit
# 77) only when groff is not installed.
#   man_pages.sh <directory of the man1 pages>
set -euo pipefail
dir=$1

fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=man_lint.sh
source "$(dirname "$0")/man_lint.sh"

if ! command -v groff >/dev/null 2>&1; then
    echo "groff is not installed (Debian package groff-base): the manual pages are not checked"
    exit 77
fi

program_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO")
tool_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
for page in quizgate.1 quizgate-setup.1 doorkit-board.1 doorkit-screen.1; do
    case $page in
    doorkit-*) sections=("${tool_sections[@]}") ;;
    *) sections=("${program_sections[@]}") ;;
    esac
    file="$dir/$page"
    [ -s "$file" ] || fail "$page is missing"
    lint_man_page "$file"
    # The sections in man-pages(7) order.
    found=$(grep -E '^\.SH ' "$file" | sed -e 's/^\.SH //' -e 's/"//g')
    expected=$(printf '%s\n' "${sections[@]}")
    [ "$found" = "$expected" ] || fail "$page has the sections [$(echo $found)], not [$(echo $expected)]"
done
echo "the four manual pages of section 1 render without warnings"
