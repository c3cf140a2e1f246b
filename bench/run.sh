#!/usr/bin/env bash
# Benchmarks quorvane against `wc -w` and against bench/floor (the listing
# read once, as many bytes as the header written to a new file renamed over
# the old one and to standard output) on generated listings, and prints a
# Markdown table. Every run writes the header to disk and the echo to
# /dev/null; quorvane, wc and the floor take turns, RUNS rounds, and the
# table shows the medians of the times and of each round's ratios.
#
#   bench/run.sh [work-directory]
#
# RUNS=7 by default; SKIP_LARGE=1 skips the 10x listing; ONLY=NAME runs one
# listing of the table.
#
# Needs about 2 GB of disk in the work directory.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}
work=${1:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
quorvane=$(realpath build/release/quorvane)
generate=$(realpath build/release/generate_listing)
floor=$(realpath build/release/floor)

# name, then the generator's arguments
listings=(
  "tree-1M|tree 1000000 1 1000"
  "tree-10M|tree 10000000 1 1000"
  "distinct-1M|tree 1000000 2 1000000"
  "printed-1M|printed 1000000 1 200"
  "printed-distinct-1M|printed 1000000 2 1000000"
  "chain-10k|chain 10000"
  "token-256MiB|token 268435456"
  "names-10M|names 10000000"
  "equals-10M|equals 10000000"
  "crlf-1M|tree 1000000 1 1000 crlf"
  "unterminated-1M|tree 1000000 1 1000 unterminated"
)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Prints "seconds peak-KiB" for one run of the command; the seconds are
# measured to the microsecond around it.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.6f %d\n", e - s, m }'
}

# The goal for quorvane / wc -w on each listing; the others must cost no more
# than twice what tree-1M costs per input byte.
declare -A goal=([tree-1M]=0.50 [tree-10M]=0.80 [distinct-1M]=1.20 [printed-1M]=0.50 [printed-distinct-1M]=1.00
  [chain-10k]=0.60 [equals-10M]=2.00)

echo "| listing | input bytes | header bytes | quorvane s | peak RSS MiB | RSS bound MiB | wc -w s | floor s | quorvane / wc | quorvane / floor | goal / wc | per byte / tree-1M |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
treeCost=
for entry in "${listings[@]}"; do
  name=${entry%%|*}
  [ "${SKIP_LARGE:-}" = 1 ] && [ "$name" = tree-10M ] && continue
  [ -n "${ONLY:-}" ] && [ "$name" != "$ONLY" ] && continue
  listing="$work/$name.txt"
  [ -f "$listing" ] || "$generate" ${entry#*|} >"$listing"
  # A first run tells the floor how many header bytes to write, and leaves
  # a header for every timed run to replace.
  (cd "$work" && "$quorvane" "$name.txt" item. answer >/dev/null)
  header=$(stat -c %s "$listing"out.h)
  "$floor" "$listing" "$work/floor.h" "$header" >/dev/null
  if [ -f "bench/$name.sha256" ]; then
    # Speed is never bought with a changed byte: these headers are known.
    sha256sum "$listing"out.h | cut -d' ' -f1 | cmp -s - "bench/$name.sha256" ||
      { echo "bench: the header of $name differs from bench/$name.sha256" >&2; exit 1; }
  fi
  : >"$work/rounds"
  for _ in $(seq "$runs"); do
    # The three take turns, so that the machine's drift hits each alike.
    q=$(cd "$work" && measure "$quorvane" "$name.txt" item. answer)
    w=$(measure wc -w "$listing")
    f=$(measure "$floor" "$listing" "$work/floor.h" "$header")
    echo "$q $w $f" >>"$work/rounds"
  done
  bytes=$(stat -c %s "$listing")
  qs=$(awk '{ print $1 }' "$work/rounds" | median)
  rss=$(awk '{ print $2 }' "$work/rounds" | median)
  ws=$(awk '{ print $3 }' "$work/rounds" | median)
  fs=$(awk '{ print $5 }' "$work/rounds" | median)
  toWc=$(awk '{ print $1 / $3 }' "$work/rounds" | median)
  toFloor=$(awk '{ print $1 / $5 }' "$work/rounds" | median)
  cost=$(awk -v q="$qs" -v b="$bytes" 'BEGIN { printf "%.6g", q / b }')
  [ "$name" = tree-1M ] && treeCost=$cost
  awk -v n="$name" -v b="$bytes" -v h="$header" -v q="$qs" -v r="$rss" -v w="$ws" -v f="$fs" -v tw="$toWc" \
      -v tf="$toFloor" -v g="${goal[$name]:-}" -v c="$cost" -v t="$treeCost" 'BEGIN {
    bound = 1.5 * (h > b ? h : b) / 1048576 + 8
    printf "| %s | %d | %d | %.3f | %.1f | %.1f | %.3f | %.3f | %.2f | %.2f | %s | %s |\n", n, b, h, q, r / 1024, bound, w, f,
      tw, tf, (g == "" ? "-" : g), (t == "" ? "-" : sprintf("%.2f", c / t))
  }'
  rm -f "$listing"out.h "$work/floor.h"
done
