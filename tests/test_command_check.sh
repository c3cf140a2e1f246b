#!/usr/bin/env bash
# Checks that the test command stops when a step fails. First, that every
# command line of tests/all.sh is one step under set -e: a failure before the
# last command of an && or || list does not stop such a script. Then, that it
# fails in fact: copies the tracked files (and new ones not ignored) into a
# scratch directory, adds an unused variable to a test file, which the test
# build's -Werror turns into an error, runs `bash tests/all.sh` there and
# fails unless that exits non-zero at that error, before any test has run.
# It stops at the test build, so it costs one partial build; the real tree's
# build directories are never touched. The run inside the copy skips this
# check (QUORVANE_CHECKING_TEST_COMMAND), so that it cannot recurse.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${QUORVANE_CHECKING_TEST_COMMAND:-}" ]; then
  echo "test command check: skipped inside the copy it is checking"
  exit 0
fi

fail() { echo "test command check: $*" >&2; exit 1; }

grep -qx 'set -euo pipefail' tests/all.sh || fail "tests/all.sh does not run under set -euo pipefail"
lists=$(grep -nE '&&|\|\||;[[:space:]]*[^[:space:]]' tests/all.sh | grep -vE '^[0-9]+:[[:space:]]*#' || true)
[ -z "$lists" ] || fail "tests/all.sh has lines of more than one step: $lists"

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "needs a git clone, to know which files to copy"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' path; do
    # A tracked file deleted in the work tree is not copied.
    if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
  done |
  xargs -0 -r cp --parents --no-dereference -t "$scratch" --
[ ! -e "$scratch/build" ] || fail "the copy holds a build directory"

test_files=("$scratch"/tests/*_test.cc)
[ -f "${test_files[0]}" ] || fail "no test file tests/*_test.cc to break"
broken=${test_files[0]}
printf '\n[[maybe_unused]] static int quorvaneBrokenOnPurpose() {\n  int unusedOnPurpose = 0;\n  return 1;\n}\n' >>"$broken"

log=$scratch/all.log
status=0
QUORVANE_CHECKING_TEST_COMMAND=1 bash "$scratch/tests/all.sh" >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  tail -n 20 "$log" >&2
  fail "bash tests/all.sh exits 0 although tests/${broken##*/} does not compile"
fi
grep -q "unusedOnPurpose" "$log" || {
  tail -n 20 "$log" >&2
  fail "bash tests/all.sh failed (status $status), but not at the broken tests/${broken##*/}"
}
! grep -qE 'tests passed|Test +#' "$log" || fail "bash tests/all.sh ran tests after its test build failed"
echo "test command check: bash tests/all.sh fails (status $status) when tests/${broken##*/} does not compile"
