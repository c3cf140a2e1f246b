#!/usr/bin/env bash
# Checks the installed programs: reads the manual pages as they lie in the
# sources, installs the release build to a temporary prefix and checks every
# program, its manual page and the CMake package there, then builds the
# Debian package and checks what it holds, its version, changelog and
# copyright file, and that lintian reports no error and no warning. As root
# with CI=true it also installs the package with dpkg, runs the installed
# programs, reads their pages with man, builds examples/cmake against the
# installed CMake package, removes the package and checks that nothing of it
# is left. QUORVANE_PACKAGE_BUILD_DIR names the release build's directory
# (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
build=${QUORVANE_PACKAGE_BUILD_DIR:-build/release}
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j 8
build=$(realpath -e "$build")

# Every program of the project, each with its page man/PROGRAM.1.
programs=(quorvane quorvane-classifier)
names=$(printf '%s, ' "${programs[@]}")
names=${names%, }
version=$(sed -n 's/^project(quorvane VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)

work=$(mktemp -d)
installed=false
cleanup() {
  if [ "$installed" = true ]; then dpkg -r quorvane >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp examples/tree.txt "$work/"
(cd "$work" && "$build/quorvane" tree.txt item. answer >expected.h)

fail() { echo "package check: $*" >&2; exit 1; }

# Runs an installed program on its example and compares what it writes with
# what the build's program writes.
check_program() {
  local program=$1 path=$2
  [ -x "$path" ] || fail "no program at $path"
  if [ "$program" = quorvane ]; then
    rm -f "$work/tree.txtout.h"
    (cd "$work" && "$path" tree.txt item. answer >echo.h) || fail "$path failed"
    cmp -s "$work/echo.h" "$work/expected.h" || fail "$path echoes another header"
    cmp -s "$work/tree.txtout.h" "$work/expected.h" || fail "$path writes another header"
  else
    "$path" examples/weather.printout >"$work/classifier.h" || fail "$path failed"
    "$build/quorvane-classifier" examples/weather.printout | cmp -s - "$work/classifier.h" ||
      fail "$path writes another header"
  fi
}

# The page renders, names its program, and neither groff nor man warns about
# it; $work/page holds it rendered.
check_page_text() {
  local program=$1 page=$2 warnings
  warnings=$(zcat -f "$page" | groff -ww -z -man 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  MANWIDTH=80 man -l "$page" >"$work/page"
  grep -qE "^ *$program +- " "$work/page" || fail "$page does not render its NAME line"
}

# The installed page: compressed, clean, the project's version in its footer.
check_page() {
  local program=$1 page=$2
  [ -f "$page" ] || fail "no manual page at $page"
  gzip -t "$page" || fail "$page is not compressed"
  check_page_text "$program" "$page"
  grep -q "$program $version" "$work/page" || fail "$page does not show version $version in its footer"
}

# The page in the sources reads right as it is: no placeholder for the build
# to fill in.
for program in "${programs[@]}"; do
  check_page_text "$program" "man/$program.1"
  ! grep -qE '@[A-Z_]+@' "$work/page" || fail "man/$program.1 shows a placeholder: $(grep -E '@[A-Z_]+@' "$work/page")"
done
echo "package check: the manual pages in the sources read right as they are"

# The files of the CMake package under the prefix $1.
cmake_package_files=(QuorvaneConfig.cmake QuorvaneConfigVersion.cmake QuorvaneTargets.cmake QuorvaneClassifier.cmake)
check_cmake_package() {
  local file
  for file in "${cmake_package_files[@]}"; do
    [ -f "$1/share/cmake/Quorvane/$file" ] || fail "no $1/share/cmake/Quorvane/$file"
  done
}

# Builds examples/cmake (a copy) against the Quorvane found with the options
# given, and checks that classify_csv prints what its comment promises.
check_cmake_example() {
  local example=$work/example promised
  rm -rf "$example" "$work/example-build"
  mkdir "$example"
  cp -R examples/cmake examples/classify_csv.c examples/weather.printout examples/weather.csv "$example/"
  if ! cmake -S "$example/cmake" -B "$work/example-build" "$@" >"$work/example.log" 2>&1; then
    cat "$work/example.log" >&2
    fail "examples/cmake does not configure with $*"
  fi
  if ! cmake --build "$work/example-build" >>"$work/example.log" 2>&1; then
    cat "$work/example.log" >&2
    fail "examples/cmake does not build with $*"
  fi
  promised=$(awk '/^ \* prints, one line a row of examples\/weather.csv:$/ { inside = 1; next }
    inside { if (/^ \*   /) { print substr($0, 6); found = 1; next } if (found) exit }' examples/classify_csv.c)
  [ "$("$work/example-build/classify_csv" "$example/weather.csv" 2>/dev/null)" = "$promised" ] ||
    fail "examples/cmake's classify_csv does not print what examples/classify_csv.c promises"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in "${programs[@]}"; do
  check_program "$program" "$prefix/bin/$program"
  check_page "$program" "$prefix/share/man/man1/$program.1.gz"
done
check_cmake_package "$prefix"
echo "package check: cmake --install: $names run; their manual pages are clean; the CMake package is there"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/quorvane_${version}_amd64.deb
[ -f "$deb" ] || fail "cpack made no $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb has version $(dpkg-deb -f "$deb" Version)"
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
for program in "${programs[@]}"; do
  [ -f "$work/deb/usr/bin/$program" ] || fail "$deb lacks usr/bin/$program"
  file "$work/deb/usr/bin/$program" | grep -q ', stripped' || fail "$deb holds usr/bin/$program unstripped"
  [ -f "$work/deb/usr/share/man/man1/$program.1.gz" ] || fail "$deb lacks usr/share/man/man1/$program.1.gz"
done
check_cmake_package "$work/deb/usr"
doc=$work/deb/usr/share/doc/quorvane
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "$deb lacks usr/share/doc/quorvane/changelog.gz"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the package's changelog does not begin with version $version"
# The copyright file carries LICENSE's text, indented, with dots for empty lines.
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/license"
sed -n '/^Permission/,$p' LICENSE | cmp -s - "$work/license" || fail "the package's copyright file lacks LICENSE's text"
echo "package check: $(basename "$deb") holds $names stripped, their pages, the CMake package, changelog and copyright"

lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1 || {
  cat "$work/lintian" >&2
  fail "lintian reports errors or warnings on $deb"
}
echo "package check: lintian reports no error and no warning"
grep -v '^running with root privileges' "$work/lintian" | sed 's/^/  lintian: /' || true

if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  if dpkg -s quorvane >/dev/null 2>&1; then
    fail "quorvane is already installed on this machine; remove it first (dpkg -r quorvane)"
  fi
  # Every file of the package; none may be there before or after.
  (cd "$work/deb" && find . ! -type d | sed 's/^\.//') >"$work/files"
  while read -r path; do
    [ ! -e "$path" ] || fail "$path exists before the package is installed"
  done <"$work/files"
  dpkg -i "$deb" >/dev/null
  installed=true
  dpkg -L quorvane >"$work/listed"
  while read -r path; do
    grep -qxF "$path" "$work/listed" || fail "dpkg -L quorvane does not list $path"
  done <"$work/files"
  for program in "${programs[@]}"; do
    check_program "$program" "/usr/bin/$program"
    check_page "$program" "$(man -w "$program")"
    MANWIDTH=80 man "$program" | grep -qE "^ *$program +- " || fail "man $program does not show the page"
  done
  check_cmake_example
  dpkg -r quorvane >/dev/null
  installed=false
  ! dpkg -L quorvane >/dev/null 2>&1 || fail "dpkg -L still lists quorvane after dpkg -r"
  while read -r path; do
    [ ! -e "$path" ] || fail "$path is left after dpkg -r quorvane"
  done <"$work/files"
  [ ! -e /usr/share/doc/quorvane ] || fail "/usr/share/doc/quorvane is left after dpkg -r quorvane"
  echo "package check: dpkg -i installed it; $names run, man shows their pages, examples/cmake builds against it; dpkg -r left nothing"
fi
