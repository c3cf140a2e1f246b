#!/usr/bin/env bash
# Header size and compile time against the total number of nodes, for
# averaged ensembles of seeded trees: for every count of members (MEMBERS,
# "10 100" by default) and every size of a member in nodes (SIZES, "100 1000"
# by default), an ensemble printout is made from bench/generate_printout's
# whole trees, quorvane-classifier writes its header, and a tiny C file that
# includes the header and calls NAME_classify is compiled with `$CC -O2 -c`
# (CC=gcc by default); the classifier and the compiler take turns RUNS times
# (3 by default). Prints a Markdown table of the medians, with the header
# bytes and compile microseconds per node, then how each grew from the
# smallest ensemble to the largest (and what a node added costs, the
# compiler's fixed cost left out); fails when header bytes or compile time
# per node at the largest are over twice those at the smallest.
#
#   bench/ensemble_run.sh [work-directory]
#
# BUILD_DIR picks the release build directory (build/release by default).
# SIZES="100 1000 10000" adds ensembles of a million nodes: about 350 MB of
# disk in the work directory and 2 GB of memory for the compiler.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
build=${BUILD_DIR:-build/release}
work=${1:-$(mktemp -d)}
read -ra member_counts <<<"${MEMBERS:-10 100}"
read -ra member_sizes <<<"${SIZES:-100 1000}"
cc=${CC:-gcc}
mkdir -p "$work"

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j8 --target quorvane-classifier generate_printout >/dev/null
classifier=$(realpath "$build/quorvane-classifier")
generate=$(realpath "$build/generate_printout")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Prints the seconds one run of the command takes.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# One member: the generator's whole tree from its title line to its last
# totals line, as an ensemble prints its members.
member() {
  "$generate" --nodes "$1" "$2" | awk '
    ended { next }
    !started && NF { started = 1 }
    started { print }
    started && /^Size of the tree/ { ended = 1 }'
}

# An averaged ensemble of $1 members of $2 nodes each, laid out as the
# learner prints one: a blank line, the options, the title line (its
# trailing space kept), the members two blank lines apart, four blank lines,
# then the build times where the evaluation begins.
ensemble() {
  local count=$1 size=$2
  printf '\nOptions: -I %d -S 1 \n\nAll the base classifiers: \n\n' "$count"
  for k in $(seq "$count"); do
    [ "$k" -eq 1 ] || printf '\n\n'
    cat "$work/member-$size-$k.txt"
  done
  printf '\n\n\n\nTime taken to build model: 0.01 seconds\nTime taken to build model: 0.01 seconds\n'
}

cat >"$work/classify_row.c" <<'EOF'
#include "ensemble.h"

int classify_row(const struct ensemble_input *row);

int classify_row(const struct ensemble_input *row) { return ensemble_classify(row); }
EOF

largest_count=$(printf '%s\n' "${member_counts[@]}" | sort -n | tail -n 1)
: >"$work/rows"
for size in "${member_sizes[@]}"; do
  # The members of every count are the first of one seeded set.
  for k in $(seq "$largest_count"); do
    [ -f "$work/member-$size-$k.txt" ] || member "$size" "$((2 * k))" >"$work/member-$size-$k.txt"
  done
  for count in "${member_counts[@]}"; do
    printout="$work/ensemble-$count-$size.txt"
    ensemble "$count" "$size" >"$printout"
    nodes=$(awk -F'\t' '/^Size of the tree : \t/ { n += $2 } END { print n + 0 }' "$printout")
    if [ "$nodes" -ne $((count * size)) ]; then
      echo "bench: the ensemble of $count members of $size nodes prints $nodes nodes" >&2
      exit 1
    fi
    (cd "$work" && "$classifier" --name ensemble -o ensemble.h "$printout")
    : >"$work/c"; : >"$work/g"
    for _ in $(seq "$runs"); do
      (cd "$work" && seconds "$classifier" --name ensemble -o ensemble.h "$printout") >>"$work/c"
      (cd "$work" && seconds "$cc" -O2 -c classify_row.c -o classify_row.o) >>"$work/g"
    done
    echo "$count $size $nodes $(stat -c %s "$printout") $(stat -c %s "$work/ensemble.h") $(median <"$work/c") $(median <"$work/g")" >>"$work/rows"
    rm -f "$printout" "$work/ensemble.h" "$work/classify_row.o"
  done
done

echo "| members | nodes a member | total nodes | printout bytes | header bytes | header bytes / node | classifier s | compile s | compile µs / node |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
sort -n -k3 -k1 "$work/rows" | awk '{
  printf "| %d | %d | %d | %d | %d | %.1f | %.3f | %.3f | %.1f |\n", $1, $2, $3, $4, $5, $5 / $3, $6, $7, $7 / $3 * 1e6 }'
sort -n -k3 -k1 "$work/rows" | awk -v cc="$cc" -v runs="$runs" '
  NR == 1 { n0 = $3; b0 = $5; g0 = $7 }
  { n = $3; b = $5; g = $7 }
  END {
    printf "\nfrom %d to %d nodes (x%.1f): header bytes x%.1f, %s -O2 -c time x%.1f (medians of %d runs)\n",
      n0, n, n / n0, b / b0, cc, g / g0, runs
    bytes = (b / n) / (b0 / n0)
    compile = (g / n) / (g0 / n0)
    printf "per node, the largest against the smallest: header bytes x%.2f, compile time x%.2f\n", bytes, compile
    if (n > n0) {
      printf "per node added from the smallest to the largest: %.1f header bytes, %.1f compile us\n",
        (b - b0) / (n - n0), (g - g0) / (n - n0) * 1e6
    }
    exit bytes > 2 || compile > 2 ? 1 : 0 }' ||
  { echo "bench: header bytes or compile time per node more than doubled: they grow faster than the nodes" >&2; exit 1; }
