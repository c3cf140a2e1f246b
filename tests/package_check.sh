#!/usr/bin/env bash
# Installs quorvane to a temporary prefix and checks the installed binary and
# manual page, then builds the Debian package and checks what it holds. In CI
# (CI=true, as root) it also installs the package with dpkg and runs the
# installed quorvane.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake --preset release >/dev/null
cmake --build --preset release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/tree.txt "$work/"
(cd "$work" && "$OLDPWD/$build/quorvane" tree.txt item. answer >expected.h)

fail() { echo "package check: $*" >&2; exit 1; }

# Runs an installed quorvane on the example and compares with the build's.
check_binary() {
  rm -f "$work/tree.txtout.h"
  (cd "$work" && "$1" tree.txt item. answer >echo.h) || fail "$1 failed"
  cmp -s "$work/echo.h" "$work/expected.h" || fail "$1 echoes another header"
  cmp -s "$work/tree.txtout.h" "$work/expected.h" || fail "$1 writes another header"
}

# The page renders, and neither groff nor man has a warning about it. The
# second argument is a phrase of its NAME line.
check_page() {
  [ -f "$1" ] || fail "no manual page at $1"
  warnings=$(groff -ww -z -man "$1" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $1: $warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $1: $warnings"
  MANWIDTH=80 man -l "$1" | grep -q "${2:-quorvane - translate}" || fail "$1 does not render"
}

# An installed quorvane-classifier makes the example's header, as the build's does.
check_classifier() {
  "$1" examples/weather.printout | cmp -s - <("$build/quorvane-classifier" examples/weather.printout) ||
    fail "$1 writes another header"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_binary "$work/prefix/bin/quorvane"
check_page "$work/prefix/share/man/man1/quorvane.1"
echo "package check: cmake --install: bin/quorvane runs, share/man/man1/quorvane.1 is clean"
check_classifier "$work/prefix/bin/quorvane-classifier"
check_page "$work/prefix/share/man/man1/quorvane-classifier.1" "write a C classifier header"
echo "package check: cmake --install: bin/quorvane-classifier runs, share/man/man1/quorvane-classifier.1 is clean"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvane_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q ' ./usr/bin/quorvane$' <<<"$contents" || fail "$deb lacks usr/bin/quorvane"
grep -q ' ./usr/share/man/man1/quorvane.1$' <<<"$contents" || fail "$deb lacks the manual page"
grep -q ' ./usr/bin/quorvane-classifier$' <<<"$contents" || fail "$deb lacks usr/bin/quorvane-classifier"
grep -q ' ./usr/share/man/man1/quorvane-classifier.1$' <<<"$contents" || fail "$deb lacks quorvane-classifier.1"
echo "package check: $(basename "$deb") holds the binary and the manual page"

if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  dpkg -i "$deb" >/dev/null
  check_binary /usr/bin/quorvane
  check_page "$(man -w quorvane)"
  check_classifier /usr/bin/quorvane-classifier
  check_page "$(man -w quorvane-classifier)" "write a C classifier header"
  echo "package check: dpkg -i installed it; the installed quorvane runs and man quorvane is clean"
fi
