#!/usr/bin/env bash
# Measures how large a tree quorvane-classifier's headers may hold for each C
# compiler at its default settings: the largest flat tree (siblings at the
# top level) and the deepest chain (one test per level, each with a leaf
# sibling) whose header compiles, as C99 with -O2, and classifies right: a
# program built with it checks every leaf (flat) or every level (chain).
# Prints the compile time and the size of the -Os object (text, data) of
# each size tried.
#
#   tools/classifier_limits.sh [path/to/quorvane-classifier] [compiler ...]
#
# SHAPES="flat" or SHAPES="chain" measures one shape only; SIZES="1000 20000"
# tries those sizes instead of the default ladder. A compile that runs for
# more than ten minutes counts as failed.
set -euo pipefail

classifier=$(realpath "${1:-build/release/quorvane-classifier}")
shift || true
compilers=("$@")
[ "${#compilers[@]}" -gt 0 ] || compilers=(gcc clang)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flat() {  # N siblings at the top level, the classes taking turns
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "a = v%d: c%d (1.0)\n", i, i % 3 }'
}
chain() {  # N levels: attribute xI is "stop" (a leaf) or "go" (one level deeper)
  awk -v n="$1" 'BEGIN {
    m = ""
    for (i = 0; i < n; i++) {
      printf "%sx%d = stop: s%d (1.0)\n", m, i, i % 2
      printf "%sx%d = go%s\n", m, i, (i + 1 == n ? ": end (1.0)" : "")
      m = m "|   "
    }
  }'
}

# The check of every answer, as a C program.
check_flat() {
  cat <<C
#include <stdio.h>
#include "tree.h"
int main(void) {
    struct tree_input in;
    char value[32], expected[32];
    int i;
    /* Value vI has code I + 1. Every leaf up to 20,000, then a sample of
     * 2,000 (a row takes time that grows with the siblings before its
     * branch); tree_set, which looks names up one by one, on a sample. */
    for (i = 0; i < $1; i += $1 <= 20000 ? 1 : $1 / 2000) {
        tree_clear(&in);
        in.a = i + 1;
        if (i % ($1 / 100 + 1) == 0) {
            sprintf(value, "v%d", i);
            tree_clear(&in);
            if (!tree_set(&in, "a", value) || in.a != i + 1) return 2;
        }
        sprintf(expected, "c%d", i % 3);
        if (strcmp(tree_class_name(tree_classify(&in)), expected) != 0) return 1;
    }
    return 0;
}
C
}
check_chain() {  # every level up to 1,000, then a hundred of them
  cat <<C
#include <stdio.h>
#include "tree.h"
static int check(struct tree_input *in, int j, const char *expected) {
    char name[32];
    int right;
    sprintf(name, "x%d", j);
    if (j < $1 && !tree_set(in, name, "stop")) return 0;
    right = strcmp(tree_class_name(tree_classify(in)), expected) == 0;
    if (j < $1) tree_set(in, name, "go");
    return right;
}
int main(void) {
    struct tree_input in;
    char name[32], expected[32];
    int i, j, step = $1 <= 1000 ? 1 : $1 / 100;
    tree_clear(&in);
    for (i = 0; i < $1; ++i) {
        sprintf(name, "x%d", i);
        if (!tree_set(&in, name, "go")) return 2;
    }
    for (j = 0; j < $1; j += step) {
        sprintf(expected, "s%d", j % 2);
        if (!check(&in, j, expected)) return 1;
    }
    if (!check(&in, $1 - 1, ($1 - 1) % 2 ? "s1" : "s0") || !check(&in, $1, "end")) return 1;
    return 0;
}
C
}

# compiler shape n: compiles, runs the check, prints one line of figures.
try() {
  "$2" "$3" >"$work/tree.printout"
  rm -f "$work/tree.h"
  if ! "$classifier" --name tree -o "$work/tree.h" "$work/tree.printout"; then
    echo "$1 $2 $3: quorvane-classifier failed"
    return 1
  fi
  "check_$2" "$3" >"$work/main.c"
  local start end status=0
  start=$(date +%s.%N)
  timeout 600 "$1" -std=c99 -O2 -o "$work/main" "$work/main.c" >/dev/null 2>"$work/errors" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -ne 0 ]; then
    echo "$1 $2 $3: does not compile (exit $status): $(grep -m1 -o 'internal compiler error.*\|fatal error.*\|Segmentation fault\|error:.*' "$work/errors" || true)"
    return 1
  fi
  local answer=0
  "$work/main" || answer=$?
  printf 'int f(const struct tree_input *in) { return tree_classify(in); }\n' |
    cat <(echo '#include "tree.h"') - >"$work/object.c"
  "$1" -std=c99 -Os -c -o "$work/object.o" "$work/object.c"
  local size
  size=$(size "$work/object.o" | awk 'NR == 2 { print "text " $1 ", data " $2 }')
  echo "$1 $2 $3: compiles in $(printf '%.2f' "$(echo "$end - $start" | bc)") s; -Os object $size; classifies $([ "$answer" -eq 0 ] && echo right || echo "WRONG (exit $answer)")"
  [ "$answer" -eq 0 ]
}

for compiler in "${compilers[@]}"; do
  echo "$("$compiler" --version | head -n 1)"
  for shape in ${SHAPES:-flat chain}; do
    case $shape in
      flat) sizes=${SIZES:-"1000 20000 100000 1000000"} ;;
      # The printout of a chain grows with the square of its depth (a level
      # marker per level on every line): 10,000 levels are 400 MB.
      chain) sizes=${SIZES:-"100 1000 10000"} ;;
    esac
    for n in $sizes; do
      try "$compiler" "$shape" "$n" || break
    done
  done
done
