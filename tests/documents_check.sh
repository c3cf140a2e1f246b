#!/usr/bin/env bash
# Checks the documents (README.md, CONTRIBUTING.md, docs/*.md) against the
# sources they describe:
#
#   bash tests/documents_check.sh [SOURCE_DIR]
#
# - README.md has at most 200 lines: the rest belongs in docs/.
# - Every fenced block that follows a line `<!-- from PATH -->` is a run of
#   consecutive lines of PATH (relative to the source directory), byte for
#   byte, so that what a document shows is what the tests build and run.
# - Every block of C (```c) has such a line: fragments of C come from tested
#   files, never from copies that can drift. Fences start their line; a fence
#   of C that is indented is an error, since it would escape the check.
# - Every link to a file of the repository, `[text](path)` or an image,
#   leads to a file or directory that exists.
#
# Prints each failure as FILE:LINE: message and exits 1 after them all.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# Whether the lines of the file $2 stand one after another in the file $1.
holds_lines() {
  local -a whole part
  mapfile -t whole <"$1"
  mapfile -t part <"$2"
  local wanted=${#part[@]} have=${#whole[@]} start k
  [ "$wanted" -gt 0 ] || return 1
  for ((start = 0; start + wanted <= have; start++)); do
    for ((k = 0; k < wanted; k++)); do
      [ "${whole[start + k]}" == "${part[k]}" ] || break
    done
    [ "$k" -eq "$wanted" ] && return 0
  done
  return 1
}

block=$(mktemp)
trap 'rm -f "$block"' EXIT
marker='^<!-- from ([^ ]+) -->$'

# One document: its fenced blocks and the sources they name.
check_blocks() {
  local document=$1 number=0 inside=0 start=0 language="" source="" previous="" line
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if [ "$inside" -eq 1 ]; then
      if [[ $line == '```'* ]]; then
        inside=0
        if [ -n "$source" ]; then
          if [ ! -f "$source" ]; then
            fail "$document:$start: the block is from $source, which does not exist"
          elif ! holds_lines "$source" "$block"; then
            fail "$document:$start: the block is not lines of $source as they stand there"
          fi
        elif [ "$language" = c ]; then
          fail "$document:$start: a block of C names no tested file: put <!-- from PATH --> on the line before"
        fi
      else
        printf '%s\n' "$line" >>"$block"
      fi
    elif [[ $line == '```'* ]]; then
      inside=1
      start=$number
      language=${line#'```'}
      : >"$block"
      source=""
      if [[ $previous =~ $marker ]]; then source=${BASH_REMATCH[1]}; fi
    elif [[ $line =~ ^[[:space:]]+'```c'[[:space:]]*$ ]]; then
      fail "$document:$number: an indented block of C: fences of C start their line"
    fi
    previous=$line
  done <"$document"
  [ "$inside" -eq 0 ] || fail "$document:$start: the block is never closed"
}

# One document: its links to files of the repository, relative to the
# document's own directory.
check_links() {
  local document=$1 directory number=0 line target rest
  directory=$(dirname "$document")
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    rest=$line
    while [[ $rest =~ \]\(([^\)\ ]+)\) ]]; do
      target=${BASH_REMATCH[1]}
      rest=${rest#*"${BASH_REMATCH[0]}"}
      case $target in
        http://* | https://* | mailto:* | '#'*) continue ;;
      esac
      target=${target%%#*}
      [ -e "$directory/$target" ] || fail "$document:$number: the link to $target leads nowhere"
    done
  done <"$document"
}

lines=$(wc -l <README.md)
[ "$lines" -le 200 ] || fail "README.md: $lines lines, more than 200: move the details to docs/"

shopt -s nullglob
for document in README.md CONTRIBUTING.md docs/*.md; do
  [ -f "$document" ] || continue
  check_blocks "$document"
  check_links "$document"
done

if [ "$failures" -gt 0 ]; then
  echo "documents_check.sh: $failures failures" >&2
  exit 1
fi
echo "documents_check.sh: the documents agree with the sources"
