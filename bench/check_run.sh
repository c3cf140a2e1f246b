#!/usr/bin/env bash
# The self-test of a header on a data set of ROWS rows (100,000 by default)
# of 50 columns: 25 numbers, 24 nominal attributes of three values and a
# class of three, every one of them tested by the model (a tree that tests
# each attribute in turn), and the learner's per-row predictions with the
# whole distribution. Measures quorvane-classifier writing the self-test,
# gcc -O2 compiling it, and the program's run, RUNS times (3 by default),
# and prints the medians, the program's size and its line of agreement.
# Fails when writing takes more than 1 s or compiling more than 30 s.
#
#   bench/check_run.sh [work-directory]
#
# The inputs are made by awk from a fixed pattern: they are for measuring,
# not what a learner wrote. BUILD_DIR picks the release build directory
# (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
rows=${ROWS:-100000}
build=${BUILD_DIR:-build/release}
work=${1:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j4 --target quorvane-classifier >/dev/null
classifier=$(realpath "$build/quorvane-classifier")

# The tree: numbers n1..n25 and nominal attributes c1..c24, each tested in
# turn; a row goes on to the next test when n_k > 0.5 or c_k = r.
awk 'BEGIN {
  print "pruned tree\n------------------\n"
  depth = 0
  for (k = 1; k <= 49; ++k) {
    bar = ""
    for (d = 0; d < depth; ++d) bar = bar "|   "
    leaf = substr("xyz", k % 3 + 1, 1)
    if (k <= 25) {
      printf "%sn%d <= 0.5: %s (10.0)\n", bar, k, leaf
      printf "%sn%d > 0.5%s\n", bar, k, k == 49 ? ": y (10.0)" : ""
    } else {
      printf "%sc%d = p: %s (10.0)\n", bar, k - 25, leaf
      printf "%sc%d = q: %s (10.0)\n", bar, k - 25, substr("xyz", (k + 1) % 3 + 1, 1)
      printf "%sc%d = r%s\n", bar, k - 25, k == 49 ? ": y (10.0)" : ""
    }
    ++depth
  }
  print "\nNumber of Leaves  : \t74\n\nSize of the tree : \t123"
}' >"$work/model.txt"

# The data set, and predictions that agree with the tree.
awk -v rows="$rows" -v data="$work/data.arff" -v predictions="$work/predictions.txt" 'BEGIN {
  srand(1)
  print "@relation bench\n" >data
  for (k = 1; k <= 25; ++k) print "@attribute n" k " numeric" >data
  for (k = 1; k <= 24; ++k) print "@attribute c" k " {p, q, r}" >data
  print "@attribute class {x, y, z}\n\n@data" >data
  print " inst#     actual  predicted error distribution" >predictions
  for (i = 1; i <= rows; ++i) {
    line = ""
    answer = ""
    for (k = 1; k <= 49; ++k) {
      if (k <= 25) {
        # Mostly above 0.5, so that rows go deep into the tree.
        v = sprintf("%.4f", rand() < 0.9 ? 0.5 + rand() / 2 : rand() / 2)
        if (answer == "" && v + 0 <= 0.5) answer = substr("xyz", k % 3 + 1, 1)
      } else {
        u = rand()
        v = u < 0.05 ? "p" : u < 0.1 ? "q" : "r"
        if (answer == "" && v == "p") answer = substr("xyz", k % 3 + 1, 1)
        if (answer == "" && v == "q") answer = substr("xyz", (k + 1) % 3 + 1, 1)
      }
      line = line v ","
    }
    if (answer == "") answer = "y"
    code = index("xyz", answer)
    print line answer >data
    dist = code == 1 ? "*1,0,0" : code == 2 ? "0,*1,0" : "0,0,*1"
    printf "%6d %10s %10s %5s %s\n", i, code ":" answer, code ":" answer, "", dist >predictions
  }
}'

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
seconds() {
  /usr/bin/time -f '%e' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  cat "$work/time"
}

cd "$work"
"$classifier" --name bench -o bench.h model.txt
write=()
compile=()
run=()
for _ in $(seq "$runs"); do
  write+=("$(seconds "$classifier" --name bench --check data.arff --predictions predictions.txt -o check.c model.txt)")
  compile+=("$(seconds gcc -std=c99 -O2 -I. -o check check.c -lm)")
  run+=("$(seconds ./check)")
done
write_median=$(printf '%s\n' "${write[@]}" | median)
compile_median=$(printf '%s\n' "${compile[@]}" | median)
run_median=$(printf '%s\n' "${run[@]}" | median)
echo "data set: $rows rows x 50 columns, $(wc -c <data.arff) bytes; predictions: $(wc -c <predictions.txt) bytes"
echo "writing check.c ($(wc -c <check.c) bytes): ${write_median} s"
echo "gcc -O2 (program of $(wc -c <check) bytes): ${compile_median} s"
echo "running it: ${run_median} s; it prints: $(tail -n 1 out)"
awk -v w="$write_median" -v c="$compile_median" 'BEGIN { exit !(w <= 1 && c <= 30) }' ||
  { echo "check_run: over the limits (1 s to write, 30 s to compile)" >&2; exit 1; }
