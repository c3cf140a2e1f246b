#!/usr/bin/env bash
# Checks the CMake package and quorvane_add_classifier as a project that uses
# them sees them: builds examples/cmake (a copy, in a temporary directory)
# against BUILD_DIR installed there with cmake --install, again with a copy of
# these sources built along (add_subdirectory), and again within a project
# that takes that copy with FetchContent (from a file: URL). For each way it
# runs classify_csv on examples/weather.csv, checks that a build with nothing
# changed leaves the header alone, that touching the printout or the program
# (the installed one; a source of the one built along) makes it again, and
# that an edited printout changes the classes, and runs the self-test of
# weather.h under ctest. Then a project of its own checks a header against
# the learner's predictions with CHECK_PREDICTIONS, and that a prediction
# edited to disagree fails the test. Needs no network.
#
#   bash tests/cmake_package_check.sh BUILD_DIR
set -euo pipefail
[ "$#" -eq 1 ] || { echo "usage: bash tests/cmake_package_check.sh BUILD_DIR" >&2; exit 2; }
build=$(realpath -e "$1")
source=$(realpath -e "$(dirname "$0")/..")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "cmake package check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# What the example's comment promises for weather.csv (the classifier's tests
# check it against classes worked by hand).
promised=$(awk '/^ \* prints, one line a row of examples\/weather.csv:$/ { inside = 1; next }
  inside { if (/^ \*   /) { print substr($0, 6); found = 1; next } if (found) exit }' \
  "$source/examples/classify_csv.c")
[ -n "$promised" ] || fail "examples/classify_csv.c promises no output for weather.csv"
# With the humidity split at 95 in place of 75, two rows change: row 1
# (sunny, humidity 85) reaches the yes leaf, and row 6 (outlook missing,
# humidity 90) gets yes 5/14 from sunny and 4/14 from overcast against no 5/14
# from rainy with windy TRUE.
edited=$(printf '%s\n' "$promised" | sed '1s/^no$/yes/; 6s/^no$/yes/')
[ "$edited" != "$promised" ] || fail "the promised classes are not those of examples/weather.csv"

# Whether the file $1 was written since the mark file was.
made_since() { [ -n "$(find "$1" -newer "$work/mark")" ]; }

# Builds the build directory $2 of way $1; fails with the message $3 and the
# build's output.
build_example() {
  cmake --build "$2" -j 4 >"$work/$1.log" 2>&1 || { cat "$work/$1.log" >&2; fail "$1: $3"; }
}

# Copies the example for way $1 to $work/$1.
copy_example() {
  mkdir -p "$work/$1"
  cp -R "$source/examples/cmake" "$source/examples/classify_csv.c" "$source/examples/weather.printout" \
    "$source/examples/weather.csv" "$source/examples/weather.arff" "$work/$1/"
}

# Configures the project $2 for way $1 (the copy of the example, or a project
# that holds it) with the options after them, builds it and checks the
# example's build in $inner below the build directory. Touching $program
# changes the program the header is made with.
check_way() {
  local way=$1 project=$2 examples=$work/$1 tree=$work/$1-build
  shift 2
  cmake -S "$project" -B "$tree" -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" "$@" \
    >"$work/$way.log" 2>&1 || { cat "$work/$way.log" >&2; fail "$way: the example does not configure"; }
  build_example "$way" "$tree" "the example does not build"
  local header=$tree/$inner/quorvane_classifiers/weather/weather.h
  [ -f "$header" ] || fail "$way: no header at $header"
  [ "$("$tree/$inner/classify_csv" "$examples/weather.csv" 2>/dev/null)" = "$promised" ] ||
    fail "$way: classify_csv does not print the promised classes"
  ctest --test-dir "$tree/$inner" -R '^weather_check' --output-on-failure >"$work/$way-ctest.log" 2>&1 ||
    { cat "$work/$way-ctest.log" >&2; fail "$way: the self-test of weather.h fails"; }
  grep -q "tests passed, 0 tests failed out of 2" "$work/$way-ctest.log" ||
    { cat "$work/$way-ctest.log" >&2; fail "$way: the self-test of weather.h is not two tests"; }

  touch "$work/mark"
  sleep 1
  build_example "$way" "$tree" "a second build fails"
  ! made_since "$header" || fail "$way: a build with nothing changed makes the header again"

  touch "$examples/weather.printout"
  build_example "$way" "$tree" "the build after touching the printout fails"
  made_since "$header" || fail "$way: touching the printout does not make the header again"

  touch "$work/mark"
  sleep 1
  touch "$program"
  build_example "$way" "$tree" "the build after touching the program fails"
  made_since "$header" || fail "$way: touching $program does not make the header again"

  sed -i 's/humidity <= 75:/humidity <= 95:/; s/humidity > 75:/humidity > 95:/' "$examples/weather.printout"
  build_example "$way" "$tree" "the build after editing the printout fails"
  [ "$("$tree/$inner/classify_csv" "$examples/weather.csv" 2>/dev/null)" = "$edited" ] ||
    fail "$way: classify_csv does not classify with the edited printout"
  echo "cmake package check: $way: examples/cmake builds, classifies, and makes its header again when the printout or the program changes"
}

inner=.
copy_example installed
program=$work/prefix/bin/quorvane-classifier
check_way installed "$work/installed/cmake" -DCMAKE_PREFIX_PATH="$work/prefix"

# A copy, which no build directory of these sources and no edit during the
# check can reach.
mkdir "$work/quorvane"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/quorvane" -xf -
copy_example subdirectory
program=$work/quorvane/classifier_driver/main.cc
check_way subdirectory "$work/subdirectory/cmake" -DQUORVANE_SOURCE_DIR="$work/quorvane"
# Built along, Quorvane installs nothing and packs nothing of its own into the
# project that took it.
[ ! -e "$work/subdirectory-build/CPackConfig.cmake" ] || fail "subdirectory: Quorvane writes a CPack configuration"
cmake --install "$work/subdirectory-build" --prefix "$work/consumer-prefix" >/dev/null
[ -z "$(find "$work/consumer-prefix" -type f 2>/dev/null)" ] ||
  fail "subdirectory: installing the project installs $(find "$work/consumer-prefix" -type f | head -n 1)"

# FetchContent unpacks the sources into the build directory and adds them as
# a subdirectory; the example, one level down, finds the program there.
tar -C "$work" -czf "$work/quorvane.tar.gz" quorvane
copy_example fetched
cat >"$work/fetched/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(fetching LANGUAGES C)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)
endif()
include(FetchContent)
FetchContent_Declare(quorvane URL file://$work/quorvane.tar.gz)
FetchContent_MakeAvailable(quorvane)
add_subdirectory(cmake example)
EOF
inner=example
program=$work/fetched-build/_deps/quorvane-src/classifier_driver/main.cc
check_way fetched "$work/fetched"

# CHECK_PREDICTIONS: the self-test against the learner's own predictions,
# from the installed package; a prediction edited to disagree fails the test.
checks=$source/tests/fixtures/checks
mkdir -p "$work/predicted"
cp "$checks/iris.pruned.txt" "$checks/iris.arff" "$checks/iris.pred-dist.txt" "$work/predicted/"
cat >"$work/predicted/CMakeLists.txt" <<'EOF2'
cmake_minimum_required(VERSION 3.20)
project(predicted LANGUAGES C)
enable_testing()
find_package(Quorvane 1.1 REQUIRED)
quorvane_add_classifier(iris PRINTOUT iris.pruned.txt CHECK_DATA iris.arff CHECK_PREDICTIONS iris.pred-dist.txt)
EOF2
cmake -S "$work/predicted" -B "$work/predicted-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" >"$work/predicted.log" 2>&1 ||
  { cat "$work/predicted.log" >&2; fail "predicted: the project does not configure"; }
ctest --test-dir "$work/predicted-build" -V >"$work/predicted-ctest.log" 2>&1 ||
  { cat "$work/predicted-ctest.log" >&2; fail "predicted: the self-test against the predictions fails"; }
grep -q "150 of 150 agree" "$work/predicted-ctest.log" ||
  { cat "$work/predicted-ctest.log" >&2; fail "predicted: the self-test does not say that all 150 rows agree"; }
sed -i 's/^    20 1:Iris-set 1:Iris-set       \*1,0,0 $/    20 1:Iris-set 2:Iris-ver   +   0,*1,0 /' "$work/predicted/iris.pred-dist.txt"
grep -q "2:Iris-ver   +   0,\*1,0" "$work/predicted/iris.pred-dist.txt" || fail "predicted: the edit of row 20 did not take"
! ctest --test-dir "$work/predicted-build" --output-on-failure >"$work/predicted-edited.log" 2>&1 ||
  fail "predicted: the self-test passes with a prediction edited to disagree"
grep -q "^row 20 (line 92): the learner gives Iris-versicolor" "$work/predicted-edited.log" &&
  grep -q "149 of 150 agree" "$work/predicted-edited.log" ||
  { cat "$work/predicted-edited.log" >&2; fail "predicted: the failed self-test does not name row 20"; }
echo "cmake package check: CHECK_PREDICTIONS: the self-test agrees on the learner's predictions, and fails on an edited one"
