#!/usr/bin/env bash
# Benchmarks quorvane against `wc -w` on generated listings and prints a
# Markdown table. Every run writes the header to disk and the echo to
# /dev/null; quorvane and wc take turns, RUNS times each, and the medians
# are shown.
#
#   bench/run.sh [work-directory]
#
# RUNS=5 by default; SKIP_LARGE=1 skips the 10x listing; ONLY=NAME runs one
# listing of the table.
#
# Needs about 2 GB of disk in the work directory.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
work=${1:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
quorvane=$(realpath build/release/quorvane)
generate=$(realpath build/release/generate_listing)

# name, then the generator's arguments
listings=(
  "tree-1M|tree 1000000 1 1000"
  "tree-10M|tree 10000000 1 1000"
  "distinct-1M|tree 1000000 2 1000000"
  "chain-10k|chain 10000"
  "token-256MiB|token 268435456"
  "names-10M|names 10000000"
  "equals-10M|equals 10000000"
  "crlf-1M|tree 1000000 1 1000 crlf"
  "unterminated-1M|tree 1000000 1 1000 unterminated"
)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Prints "seconds peak-KiB" for one run of the command.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}

echo "| listing | input bytes | header bytes | quorvane median s | MB/s | peak RSS MiB | wc -w median s | quorvane / wc |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for entry in "${listings[@]}"; do
  name=${entry%%|*}
  [ "${SKIP_LARGE:-}" = 1 ] && [ "$name" = tree-10M ] && continue
  [ -n "${ONLY:-}" ] && [ "$name" != "$ONLY" ] && continue
  listing="$work/$name.txt"
  [ -f "$listing" ] || "$generate" ${entry#*|} >"$listing"
  : >"$work/q"; : >"$work/w"
  for _ in $(seq "$runs"); do
    (cd "$work" && measure "$quorvane" "$name.txt" item. answer) >>"$work/q"
    measure wc -w "$listing" >>"$work/w"
  done
  bytes=$(stat -c %s "$listing")
  header=$(stat -c %s "$listing"out.h)
  q=$(cut -d' ' -f1 "$work/q" | median)
  rss=$(cut -d' ' -f2 "$work/q" | median)
  w=$(cut -d' ' -f1 "$work/w" | median)
  awk -v n="$name" -v b="$bytes" -v h="$header" -v q="$q" -v r="$rss" -v w="$w" 'BEGIN {
    printf "| %s | %d | %d | %.3f | %.0f | %.1f | %.3f | %.2f |\n", n, b, h, q, (q > 0 ? b / q / 1e6 : 0), r / 1024, w, (w > 0 ? q / w : 0)
  }'
  if [ "$name" = tree-1M ]; then
    # Speed is never bought with a changed byte: this header is known.
    sha256sum "$listing"out.h | cut -d' ' -f1 | cmp -s - bench/tree-1M.sha256 ||
      { echo "bench: the header of $name differs from bench/tree-1M.sha256" >&2; exit 1; }
  fi
  rm -f "$listing"out.h
done
