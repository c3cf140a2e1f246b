#!/usr/bin/env bash
# One paired run on a printout of 1,000,000 tree lines: quorvane-classifier
# reading it and writing its header to disk, bench/floor reading it and
# writing as many bytes as that header (the least any program writing that
# header can do), and, for reference, quorvane on the tree-1M listing, taking
# turns RUNS times (7 by default). Prints the medians and fails when the
# classifier's median (reading plus writing) exceeds 1 s.
#
#   bench/classifier_run.sh [work-directory]
#
# The printout is bench/generate_printout's whole-tree form, seeded: a tree of
# 1,000,001 nodes (the root is not a line of its own), every test with all
# its branches, totals that count its nodes. The line form stops wherever it
# is and counts LINES nodes, so the classifier rightly refuses it.
#
# BUILD_DIR picks the release build directory (build/release by default).
# Needs about 700 MB of disk in the work directory.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}
build=${BUILD_DIR:-build/release}
work=${1:-$(mktemp -d)}
limit=1
mkdir -p "$work"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j8 --target quorvane quorvane-classifier generate_listing generate_printout floor >/dev/null
quorvane=$(realpath "$build/quorvane")
classifier=$(realpath "$build/quorvane-classifier")
floor=$(realpath "$build/floor")

[ -f "$work/tree-1M.txt" ] || "$build/generate_listing" tree 1000000 1 1000 >"$work/tree-1M.txt"
[ -f "$work/printout-1M.txt" ] || "$build/generate_printout" --nodes 1000001 1 >"$work/printout-1M.txt"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Prints "seconds peak-KiB" for one run of the command.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}

# A first run tells the floor how many header bytes to write, and leaves
# each output in place, as every timed run finds it.
(cd "$work" && "$classifier" -o printout-1M.h printout-1M.txt)
cheader=$(stat -c %s "$work/printout-1M.h")
"$floor" "$work/printout-1M.txt" "$work/floor.h" "$cheader" >/dev/null
: >"$work/q"; : >"$work/c"; : >"$work/f"
for _ in $(seq "$runs"); do
  (cd "$work" && measure "$quorvane" tree-1M.txt item. answer) >>"$work/q"
  (cd "$work" && measure "$classifier" -o printout-1M.h printout-1M.txt) >>"$work/c"
  measure "$floor" "$work/printout-1M.txt" "$work/floor.h" "$cheader" >>"$work/f"
done
qbytes=$(stat -c %s "$work/tree-1M.txt")
cbytes=$(stat -c %s "$work/printout-1M.txt")
qlines=$(wc -l <"$work/tree-1M.txt")
clines=$(wc -l <"$work/printout-1M.txt")
qheader=$(stat -c %s "$work/tree-1M.txtout.h")
q=$(cut -d' ' -f1 "$work/q" | median)
c=$(cut -d' ' -f1 "$work/c" | median)
f=$(cut -d' ' -f1 "$work/f" | median)
qrss=$(cut -d' ' -f2 "$work/q" | median)
crss=$(cut -d' ' -f2 "$work/c" | median)
rm -f "$work/tree-1M.txtout.h" "$work/printout-1M.h" "$work/floor.h"

echo "| program | input | input lines | input bytes | header bytes | median s | MB/s | peak RSS MiB |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
awk -v l="$qlines" -v b="$qbytes" -v h="$qheader" -v s="$q" -v r="$qrss" 'BEGIN {
  printf "| quorvane (reference) | tree-1M listing | %d | %d | %d | %.3f | %.0f | %.1f |\n", l, b, h, s, b / s / 1e6, r / 1024 }'
awk -v l="$clines" -v b="$cbytes" -v h="$cheader" -v s="$c" -v r="$crss" 'BEGIN {
  printf "| quorvane-classifier | 1M-line printout | %d | %d | %d | %.3f | %.0f | %.1f |\n", l, b, h, s, b / s / 1e6, r / 1024 }'
awk -v l="$clines" -v b="$cbytes" -v h="$cheader" -v s="$f" 'BEGIN {
  printf "| floor | 1M-line printout | %d | %d | %d | %.3f | %.0f | |\n", l, b, h, s, b / s / 1e6 }'
awk -v c="$c" -v f="$f" -v limit="$limit" -v runs="$runs" 'BEGIN {
  over = c > limit
  printf "\nquorvane-classifier: median %.3f s to read the 1M-line printout and write its header (%d runs); the floor takes %.3f s\n", c, runs, f
  printf "the bound is %g s: %s\n", limit, (over ? "exceeded" : "kept")
  exit over }' || { echo "bench: quorvane-classifier takes over $limit s on the 1M-line printout" >&2; exit 1; }
