#!/usr/bin/env bash
# Runs the fuzzer for a while on a copy of the seed corpus. An input that
# breaks an invariant is copied into the regressions folder (fuzz/regressions/
# by default), where every test run replays it from then on, and shown in the
# log; the run then fails.
#
#   fuzz/smoke.sh path/to/translate_fuzzer [seconds [corpus regressions]]
#   fuzz/smoke.sh path/to/classifier_fuzzer 60 classifier_corpus classifier_regressions
set -euo pipefail
fuzzer=$(realpath "$1")
cd "$(dirname "$0")"
seconds=${2:-60}
corpus=${3:-corpus}
regressions=${4:-regressions}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/findings"
cp "$corpus"/* "$work/corpus/"
if "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/findings/" \
     "$work/corpus" >"$work/log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units)' "$work/log" || true
  exit 0
fi
tail -n 40 "$work/log"
for finding in "$work"/findings/*; do
  [ -e "$finding" ] || continue
  mkdir -p "$regressions"
  cp "$finding" "$regressions"/
  echo "fuzz: kept $(basename "$finding") in fuzz/$regressions/; its bytes:"
  od -A d -t x1 "$finding" | head -n 40
done
exit 1
