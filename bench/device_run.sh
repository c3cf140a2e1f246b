#!/usr/bin/env bash
# What the headers of one quorvane-classifier build cost on microcontrollers
# and on this PC, for a few real printouts and trees of bench/generate_printout
# (--nodes, seeded), as three Markdown tables:
#
# - flash: bytes of text + rodata + data (arm-none-eabi-size: text + data) of
#   a main that classifies one row (bench/device_main.c) minus the same main
#   classifying none, for Cortex-M4F and Cortex-M0+ at -Os with newlib nano,
#   through PREFIX_classify (or _predict) and, where the header has it,
#   PREFIX_classify_known (or _predict_known); bytes a node; which software
#   double add, subtract, multiply and divide routines each links on the M4F
#   (its hardware does single precision only); static RAM (data + bss) over
#   the baseline's, and stack: the deepest chain of static frames from main
#   (-fcallgraph-info=su) over the baseline main's, "+N/level" when a
#   function on it recurses, once a tree level;
# - speed: x86-64 gcc -O2 nanoseconds a row over ROWS random rows with every
#   value known (bench/device_speed.c), for the header's entry points and for
#   a yardstick written from the same printout in the same run
#   (bench/write_yardstick.cc: the tree as nested if/else), and the ratios.
#   Every row's answer is checked against the leaf it was drawn for first;
# - rule models: the flash of both entry points, as above, for a few real
#   rule printouts (their conditions in place of nodes; no speed, the
#   yardstick being a tree's).
#
#   bench/device_run.sh CLASSIFIER [work-directory]
#
# CLASSIFIER is the quorvane-classifier binary whose headers are measured, so
# that two builds can be compared. RUNS (5) timed passes, ROWS (1000000)
# rows; ONLY=NAME measures the printouts whose names contain NAME. Needs
# arm-none-eabi-gcc with newlib (tools/install-deps.sh test), gcc, g++, and
# about 400 MB of memory for the largest tree's rows.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
  echo "usage: bench/device_run.sh CLASSIFIER [work-directory]" >&2
  exit 2
fi
classifier=$(realpath "$1")
work=$(realpath -m "${2:-$(mktemp -d)}")
runs=${RUNS:-5}
rows=${ROWS:-1000000}
only=${ONLY:-}
mkdir -p "$work"
source_dir=$(pwd)
samples=$source_dir/tests/fixtures/samples

m4f=(-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16)
m0p=(-mcpu=cortex-m0plus -mthumb)
# shellcheck disable=SC2054 # -Wl, takes commas
device_flags=(-Os -std=c99 -Wall -Wextra -Wpedantic -Werror --specs=nano.specs --specs=nosys.specs
  -ffunction-sections -fdata-sections -Wl,--gc-sections -fcallgraph-info=su)

# The bench's own programs, from these sources: the yardstick writer reads
# printouts with the project's readers.
tools=$work/tools
mkdir -p "$tools"
pids=()
for source in bench/write_yardstick.cc printout/*.cc common/*.cc; do
  g++ -std=c++20 -O2 -I"$source_dir" -c "$source" -o "$tools/$(echo "$source" | tr / _).o" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
# The readers as a library, as the build makes them: only what is used is linked.
rm -f "$tools/libreaders.a"
ar rcs "$tools/libreaders.a" "$tools"/printout_*.o "$tools"/common_*.o
g++ -pthread -o "$tools/write_yardstick" "$tools/bench_write_yardstick.cc.o" "$tools/libreaders.a"
g++ -std=c++20 -O2 -I"$source_dir" -o "$tools/generate_printout" bench/generate_printout.cc

# name|printout, or name|generator arguments
printouts=(
  "iris.graft (real)|$samples/single/iris.graft.txt"
  "labor.rnd (real)|$samples/single/labor.rnd.txt"
  "contact-lenses.id3 (real, nominal)|$samples/single/contact-lenses.id3.txt"
  "cpu.errtree (real, numbers)|$samples/number/cpu.errtree.txt"
  "mixed-81|--nodes 81 1 mixed"
  "mixed-1073|--nodes 1073 1 mixed"
  "numeric-1073|--nodes 1073 1 numeric"
  "nominal-1073|--nodes 1073 1 nominal"
  "mixed-23886|--nodes 23886 1 mixed"
)

# Prints "flash ram": text + data, and data + bss, of an ELF file.
sizes() { arm-none-eabi-size "$1" | awk 'NR == 2 { print $1 + $2, $2 + $3 }'; }

# The software double add, subtract, multiply and divide an ELF file links.
double_ops() {
  local found
  found=$(arm-none-eabi-nm "$1" | awk '
    $3 == "__aeabi_dadd" { o["add"] = 1 } $3 == "__aeabi_dsub" { o["sub"] = 1 }
    $3 == "__aeabi_dmul" { o["mul"] = 1 } $3 == "__aeabi_ddiv" { o["div"] = 1 }
    END { s = ""; split("add sub mul div", k, " ")
          for (i = 1; i <= 4; ++i) if (k[i] in o) s = s (s == "" ? "" : " ") k[i]
          print s == "" ? "none" : s }')
  echo "$found"
}

# Prints "bytes recursion" for a call graph (-fcallgraph-info=su): the
# largest sum of static frames on a chain of calls from main, and the frame
# of the largest recursive function reached (0: none).
stack_use() {
  awk '
    /^node:/ {
      title = $0; sub(/.*title: "/, "", title); sub(/".*/, "", title)
      bytes = 0
      if (match($0, /\\n[0-9]+ bytes/)) { bytes = substr($0, RSTART + 2, RLENGTH - 8) + 0 }
      frame[title] = bytes
    }
    /^edge:/ {
      from = $0; sub(/.*sourcename: "/, "", from); sub(/".*/, "", from)
      to = $0; sub(/.*targetname: "/, "", to); sub(/".*/, "", to)
      if (!((from SUBSEP to) in seen)) { seen[from, to] = 1; out[from] = out[from] SUBSEP to }
    }
    function deepest(f, n, k, i, best, d, calls) {
      if (f in done) return depth[f]
      if (f in active) { recursive = recursive > frame[f] ? recursive : frame[f]; return 0 }
      active[f] = 1
      best = 0
      n = split(substr(out[f], 2), calls, SUBSEP)
      for (i = 1; i <= n; ++i) { d = deepest(calls[i]); if (d > best) best = d }
      delete active[f]
      done[f] = 1
      depth[f] = frame[f] + best
      return depth[f]
    }
    END { recursive = 0; print deepest("main"), recursive }' "$1"
}

flash_rows=()
speed_rows=()
for entry in "${printouts[@]}"; do
  name=${entry%%|*}
  what=${entry#*|}
  [ -z "$only" ] || [[ $name == *"$only"* ]] || continue
  dir=$work/${name%% *}
  mkdir -p "$dir"
  if [[ $what == --nodes* ]]; then
    # shellcheck disable=SC2086
    "$tools/generate_printout" $what >"$dir/printout.txt"
  else
    cp "$what" "$dir/printout.txt"
  fi
  "$classifier" --name bench -o "$dir/model.h" "$dir/printout.txt"
  nodes=$("$tools/write_yardstick" "$dir/printout.txt" "$dir/model.h" bench "$dir/yardstick.h")
  if grep -q 'bench_predict(' "$dir/model.h"; then
    answer=double full=bench_predict known=bench_predict_known
  else
    answer=int full=bench_classify known=bench_classify_known
  fi
  entries=(base "$full")
  grep -q "$known(" "$dir/model.h" && entries+=("$known")

  # Per core and entry point: flash, RAM, stack and double routines.
  declare -A flash=() ram=() stack=() recursion=() ops=()
  for core in m4f m0p; do
    if [ "$core" = m4f ]; then flags=("${m4f[@]}"); else flags=("${m0p[@]}"); fi
    for call in "${entries[@]}"; do
      define=()
      [ "$call" = base ] || define=(-DCALL="$call")
      elf=$dir/$core-$call.elf
      (cd "$dir" && arm-none-eabi-gcc "${flags[@]}" "${device_flags[@]}" -I"$dir" -DANSWER="$answer" "${define[@]}" \
        -o "$elf" "$source_dir/bench/device_main.c" -lm)
      # Read from variables: a failure inside <(...) would go unnoticed.
      measured=$(sizes "$elf")
      read -r flash["$core $call"] ram["$core $call"] <<<"$measured"
      measured=$(stack_use "$elf-device_main.ci")
      read -r stack["$core $call"] recursion["$core $call"] <<<"$measured"
      ops["$core $call"]=$(double_ops "$elf")
    done
  done
  cell() { # core call: bytes over the baseline, and bytes a node
    if [ -z "${flash["$1 $2"]:-}" ]; then echo "| – | – "; return; fi
    awk -v b="${flash["$1 $2"]}" -v base="${flash["$1 base"]}" -v n="$nodes" \
      'BEGIN { printf "| %d | %.1f ", b - base, (b - base) / n }'
  }
  extra() { # call: static RAM and stack on the M4F
    if [ -z "${flash["m4f $1"]:-}" ]; then echo "| – | – "; return; fi
    local rec=""
    [ "${recursion["m4f $1"]}" = 0 ] || rec=" +${recursion["m4f $1"]}/level"
    echo "| $((ram["m4f $1"] - ram["m4f base"])) | $((stack["m4f $1"] - stack["m4f base"]))$rec "
  }
  known_ops=–
  [ -z "${ops["m4f $known"]:-}" ] || known_ops=${ops["m4f $known"]}
  flash_rows+=("| $name | $nodes $(cell m4f "$full")$(cell m0p "$full")$(cell m4f "$known")$(cell m0p "$known")| ${ops["m4f $full"]} | $known_ops $(extra "$full")$(extra "$known")|")
  unset flash ram stack recursion ops

  gcc -O2 -std=c99 -Wall -Wextra -Werror -I"$dir" -o "$dir/speed" bench/device_speed.c -lm
  measured=$("$dir/speed" "$rows" "$runs")
  read -r _ header _ known_ns _ yard <<<"$measured"
  speed_rows+=("$(awk -v name="$name" -v n="$nodes" -v h="$header" -v k="$known_ns" -v y="$yard" 'BEGIN {
    kc = k == "-" ? "–" : sprintf("%.2f", k); kr = k == "-" ? "–" : sprintf("%.2f", k / y)
    printf "| %s | %d | %.2f | %s | %.2f | %.2f | %s |", name, n, h, kc, y, h / y, kr }')")
done

# Rule models: flash alone, beside the trees above (their yardstick is a
# tree's nested ifs); conditions in place of nodes.
rule_printouts=(
  "iris.ripper (real)|$samples/rules/iris.ripper.txt"
  "labor.partial (real)|$samples/rules/labor.partial.txt"
  "contact-lenses.prism (real, nominal)|$samples/rules/contact-lenses.prism.txt"
  "cpu.m5rules (real, numbers)|$samples/rules/cpu.m5rules.txt"
)
rule_rows=()
for entry in "${rule_printouts[@]}"; do
  name=${entry%%|*}
  [ -z "$only" ] || [[ $name == *"$only"* ]] || continue
  dir=$work/${name%% *}
  mkdir -p "$dir"
  "$classifier" --name bench -o "$dir/model.h" "${entry#*|}" 2>/dev/null
  conditions=$(sed -n '/_conditions\[[0-9]*\] = {/,/^};/p' "$dir/model.h" | grep -c '/\* .*rule')
  if grep -q 'bench_predict(' "$dir/model.h"; then
    answer=double full=bench_predict known=bench_predict_known
  else
    answer=int full=bench_classify known=bench_classify_known
  fi
  row="| $name | $conditions "
  for call in "$full" "$known"; do
    for core in m4f m0p; do
      if [ "$core" = m4f ]; then flags=("${m4f[@]}"); else flags=("${m0p[@]}"); fi
      (cd "$dir" && arm-none-eabi-gcc "${flags[@]}" "${device_flags[@]}" -I"$dir" -DANSWER="$answer" \
        -o "$dir/$core-base.elf" "$source_dir/bench/device_main.c" -lm &&
        arm-none-eabi-gcc "${flags[@]}" "${device_flags[@]}" -I"$dir" -DANSWER="$answer" -DCALL="$call" \
          -o "$dir/$core-$call.elf" "$source_dir/bench/device_main.c" -lm)
      base=$(sizes "$dir/$core-base.elf")
      measured=$(sizes "$dir/$core-$call.elf")
      row+="| $((${measured%% *} - ${base%% *})) "
    done
  done
  rule_rows+=("$row|")
done

echo "Headers of $("$classifier" --version | head -n 1)."
echo
echo "Flash bytes over a baseline main, per entry point (B/node: bytes a node); double routines linked on the M4F;"
echo "static RAM and stack bytes over the baseline's on the M4F."
echo
echo "| printout | nodes | M4F full | B/node | M0+ full | B/node | M4F known | B/node | M0+ known | B/node | M4F doubles, full | M4F doubles, known | RAM full | stack full | RAM known | stack known |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---:|---:|---:|---:|"
printf '%s\n' "${flash_rows[@]}"
echo
echo "x86-64 gcc -O2, ns a row over $rows random rows with every value known (medians of $runs passes)."
echo
echo "| printout | nodes | header ns | known ns | yardstick ns | header / yardstick | known / yardstick |"
echo "|---|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${speed_rows[@]}"
if [ "${#rule_rows[@]}" -gt 0 ]; then
  echo
  echo "Rule models: flash bytes over a baseline main, per entry point."
  echo
  echo "| printout | conditions | M4F full | M0+ full | M4F known | M0+ known |"
  echo "|---|---:|---:|---:|---:|---:|"
  printf '%s\n' "${rule_rows[@]}"
fi
