#!/usr/bin/env bash
# Builds and runs every test: the test build (warnings as errors), the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, a fuzzing run
# of QUORVANE_FUZZ_SECONDS (60 by default) on each seed corpus (quorvane's
# translator, then quorvane-classifier's reader and header writer), and the
# installed tool: cmake --install, the manual page, the Debian package.
#
# One step a line: under set -e, a failure before the last command of an &&
# list would not stop the script.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset dev
cmake --build --preset dev
ctest --preset dev
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
cmake --preset fuzz
cmake --build --preset fuzz
fuzz/smoke.sh build/fuzz/translate_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}"
fuzz/smoke.sh build/fuzz/classifier_fuzzer "${QUORVANE_FUZZ_SECONDS:-60}" classifier_corpus classifier_regressions
bash tests/package_check.sh
