#!/usr/bin/env bash
# One paired run: quorvane on the tree-1M listing and quorvane-classifier on
# a printout of 1,000,000 tree lines (bench/generate_printout, seeded), each
# writing its header to disk, and bench/floor reading the printout and
# writing as many bytes as the classifier's header (the least any program
# writing that header can do), taking turns RUNS times (7 by default).
# Prints the medians, the input bytes per second of each, the classifier's
# ratio to quorvane, and the time the classifier may take to match quorvane
# beside the floor's; fails when the classifier reads fewer bytes per second
# than quorvane.
#
#   bench/classifier_run.sh [work-directory]
#
# BUILD_DIR picks the release build directory (build/release by default).
# Needs about 300 MB of disk in the work directory.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}
build=${BUILD_DIR:-build/release}
work=${1:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j8 --target quorvane quorvane-classifier generate_listing generate_printout floor >/dev/null
quorvane=$(realpath "$build/quorvane")
classifier=$(realpath "$build/quorvane-classifier")
floor=$(realpath "$build/floor")

[ -f "$work/tree-1M.txt" ] || "$build/generate_listing" tree 1000000 1 1000 >"$work/tree-1M.txt"
[ -f "$work/printout-1M.txt" ] || "$build/generate_printout" 1000000 1 >"$work/printout-1M.txt"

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
qheader=$(stat -c %s "$work/tree-1M.txtout.h")
q=$(cut -d' ' -f1 "$work/q" | median)
c=$(cut -d' ' -f1 "$work/c" | median)
f=$(cut -d' ' -f1 "$work/f" | median)
qrss=$(cut -d' ' -f2 "$work/q" | median)
crss=$(cut -d' ' -f2 "$work/c" | median)
rm -f "$work/tree-1M.txtout.h" "$work/printout-1M.h" "$work/floor.h"

echo "| program | input | input bytes | header bytes | median s | MB/s | peak RSS MiB |"
echo "|---|---|---:|---:|---:|---:|---:|"
awk -v b="$qbytes" -v h="$qheader" -v s="$q" -v r="$qrss" 'BEGIN {
  printf "| quorvane | tree-1M listing | %d | %d | %.3f | %.0f | %.1f |\n", b, h, s, b / s / 1e6, r / 1024 }'
awk -v b="$cbytes" -v h="$cheader" -v s="$c" -v r="$crss" 'BEGIN {
  printf "| quorvane-classifier | 1M-line printout | %d | %d | %.3f | %.0f | %.1f |\n", b, h, s, b / s / 1e6, r / 1024 }'
awk -v b="$cbytes" -v h="$cheader" -v s="$f" 'BEGIN {
  printf "| floor | 1M-line printout | %d | %d | %.3f | %.0f | |\n", b, h, s, b / s / 1e6 }'
awk -v qb="$qbytes" -v q="$q" -v cb="$cbytes" -v c="$c" -v f="$f" 'BEGIN {
  ratio = (cb / c) / (qb / q)
  printf "\nquorvane-classifier reads %.2f times the bytes per second quorvane reads (%d runs each, medians)\n", ratio, '"$runs"'
  printf "at the bytes per second of quorvane the printout would take %.3f s; the floor alone takes %.3f s\n", cb / (qb / q), f
  exit ratio >= 1 ? 0 : 1 }' || { echo "bench: quorvane-classifier is slower per input byte than quorvane" >&2; exit 1; }
