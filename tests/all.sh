#!/usr/bin/env bash
# Builds and runs every test, after installing what is missing
# (tools/install-deps.sh): a check that this command fails when its test
# build does, the test build (warnings as errors), the same suite with the
# portable white-space scan alone, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a fuzzing run of
# QUORVANE_FUZZ_SECONDS (60 by default) on each seed corpus (quorvane's
# translator, then quorvane-classifier's reader and header writer, its data
# set reader and its predictions reader), and the installed
# programs: cmake --install, the manual pages, the Debian package and lintian.
# Each test build's tests include examples/cmake built against that build
# installed, with the sources added as a subdirectory and with FetchContent.
#
# One step a line: under set -e, a failure before the last command of an &&
# list would not stop the script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh test
bash tests/test_command_check.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
cmake --preset plain
cmake --build --preset plain
ctest --preset plain
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
cmake --preset fuzz
cmake --build --preset fuzz
fuzz/smoke.sh build/fuzz/translate_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}"
fuzz/smoke.sh build/fuzz/classifier_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}" classifier_corpus classifier_regressions
fuzz/smoke.sh build/fuzz/data_set_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}" data_set_corpus data_set_regressions
fuzz/smoke.sh build/fuzz/predictions_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}" predictions_corpus predictions_regressions
bash tests/package_check.sh
