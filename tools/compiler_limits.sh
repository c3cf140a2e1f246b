#!/usr/bin/env bash
# Finds the largest flat tree (siblings at the top level) and the deepest
# chain whose generated headers still compile with each C compiler at its
# default settings. Every "else" chains the next test into the previous
# condition's else branch, so a long run of siblings nests in the compiler's
# parser as deeply as a deep tree does.
#
#   tools/compiler_limits.sh [path/to/quorvane] [compiler ...]
#
# SHAPES="flat" or SHAPES="chain" measures one shape only. A compile that runs
# for more than ten minutes counts as failed.
set -euo pipefail

quorvane=$(realpath "${1:-build/release/quorvane}")
shift || true
compilers=("$@")
[ "${#compilers[@]}" -gt 0 ] || compilers=(gcc clang)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flat() {  # N siblings at the top level
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "a = v%d : c (1.0)\n", i }'
}
chain() {  # N levels, each with a leaf sibling
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) {
      m = ""; for (l = 0; l < i; l++) m = m "| "
      printf "%sx = stop : c (1.0)\n", m
      printf "%sx = go%s\n", m, (i + 1 == n ? " : c (1.0)" : "")
    }
  }'
}

compiles() {  # compiler shape n
  "$2" "$3" >"$work/tree.txt"
  (cd "$work" && "$quorvane" tree.txt item. answer >/dev/null)
  printf 'struct { int a; int x; } item;\nint answer;\n#include "tree.txtout.h"\nint main(void) { out(); return answer; }\n' >"$work/main.c"
  local start=$SECONDS status=0
  timeout 600 "$1" -c -o "$work/main.o" "$work/main.c" >/dev/null 2>"$work/errors" || status=$?
  # Each attempt, with how it ended (124: the ten minutes ran out), on stderr.
  echo "$1 $2 $3: exit $status after $((SECONDS - start)) s $(grep -m1 -o 'internal compiler error.*\|fatal error.*\|Segmentation fault' "$work/errors" || true)" >&2
  return "$status"
}

largest() {  # compiler shape upper: the largest n <= upper that compiles
  local low=1 high=$3
  if compiles "$1" "$2" "$high"; then echo "$high (the largest tried)"; return; fi
  while [ $((high - low)) -gt 1 ]; do
    local mid=$(((low + high) / 2))
    if compiles "$1" "$2" "$mid"; then low=$mid; else high=$mid; fi
  done
  echo "$low"
}

for compiler in "${compilers[@]}"; do
  version=$("$compiler" --version | head -n 1)
  for shape in ${SHAPES:-flat chain}; do
    case $shape in
      flat) echo "$version: flat tree of $(largest "$compiler" flat 100000) siblings" ;;
      chain) echo "$version: chain of $(largest "$compiler" chain 5000) levels" ;;
    esac
  done
done
