# Sourced by the manual-page tests: lint_man_page FILE fails the test (with
# fail, which the sourcing script defines) on any warning of groff with
# every warning on, of mandoc's lint with style (long lines, ...), and of
# man --warnings. mandoc and man's --warnings are used where they are there:
# the tests' packages install them.
lint_man_page() {
    local file=$1 warnings
    warnings=$(groff -ww -man -z "$file" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $file: $warnings"
    if command -v mandoc >/dev/null 2>&1; then
        warnings=$(mandoc -T lint -W style "$file" 2>&1) || fail "mandoc lint on $file: $warnings"
        [ -z "$warnings" ] || fail "mandoc lint on $file: $warnings"
    else
        echo "mandoc is not installed (Debian package mandoc): $file is not linted"
    fi
    if command -v man >/dev/null 2>&1 && man --help 2>&1 | grep -q -- --warnings; then
        warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $file: $warnings"
    fi
}
