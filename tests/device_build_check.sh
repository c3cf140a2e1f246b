#!/usr/bin/env bash
# The headers quorvane-classifier writes, built for two microcontrollers: for
# a few sample printouts (a nominal tree, numeric trees, an ensemble, a model
# tree of numbers, rule lists of classes and of numbers) a main that calls
# every function the header has is compiled and linked with arm-none-eabi-gcc
# and newlib nano for Cortex-M4F (single-precision hardware) and Cortex-M0+
# (none), C99 with warnings as errors; and the self-test of two headers (a
# tree of classes, a model tree), their rows and the learner's answers in the
# program, linked for the Cortex-M4F. Fails at the first program that does
# not build.
#
#   bash tests/device_build_check.sh CLASSIFIER
set -euo pipefail
[ "$#" -eq 1 ] || {
  echo "usage: device_build_check.sh CLASSIFIER" >&2
  exit 2
}
classifier=$1
samples=$(realpath -e "$(dirname "$0")/fixtures/samples")
command -v arm-none-eabi-gcc >/dev/null || {
  echo "device_build_check: arm-none-eabi-gcc is missing: bash tools/install-deps.sh test installs it" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printouts=(
  single/weather.nominal.prunedb.txt
  single/labor.pruned.txt
  single/iris.cart.txt
  ensemble/iris.bag-pruned-3.txt
  number/cpu.m5.txt
  more/vote.alt.txt
  more/labor.logistic.txt
  more/iris.bayestree.txt
  rules/labor.partial.txt
  rules/contact-lenses.prism.txt
  rules/cpu.m5rules.txt
  # Written by hand: a functional tree's constructed splits and leaves of one
  # class, ensembles of the other tree families.
  ../printouts/functional_iris.txt
  ../printouts/ensemble_functional_bag.txt
  ../printouts/ensemble_bayes_boost.txt
)
cores=(
  "Cortex-M4F|-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16"
  "Cortex-M0+|-mcpu=cortex-m0plus -mthumb"
)

# Every function a header may have, called on a row of missing values, each
# answer stored where the compiler must keep it. A header has the functions
# that the macros say.
cat >"$work/main.c" <<'EOF'
#include "model.h"

static volatile int sink;
static volatile double sink_number;

int main(void) {
    struct device_input in;
    device_clear(&in);
    sink = device_set(&in, "no such attribute", "?");
#if HAS_CLASSIFY
    sink = device_classify(&in);
#endif
#if HAS_CLASSIFY_KNOWN
    sink = device_classify_known(&in);
#endif
#if HAS_CLASS_NAME
    sink = device_class_name(1)[0];
#endif
#if HAS_DISTRIBUTION
    {
        double probability[device_class_count];
        device_distribution(&in, probability);
        sink_number = probability[0];
    }
#endif
#if HAS_PREDICT
    sink_number = device_predict(&in);
#endif
#if HAS_PREDICT_KNOWN
    sink_number = device_predict_known(&in);
#endif
    return 0;
}
EOF

# -DHAS_FUNCTION=1 for each function the header declares.
has_flags() {
  local function
  for function in classify classify_known class_name distribution predict predict_known; do
    if grep -q "\bdevice_$function(" "$1"; then echo "-DHAS_${function^^}=1"; fi
  done
}

for printout in "${printouts[@]}"; do
  dir=$work/$(basename "$printout" .txt)
  mkdir -p "$dir"
  "$classifier" --name device -o "$dir/model.h" "$samples/$printout"
  mapfile -t has < <(has_flags "$dir/model.h")
  if ! printf '%s\n' "${has[@]}" | grep -q -e HAS_CLASSIFY= -e HAS_PREDICT=; then
    echo "device_build_check: $printout: the header has neither device_classify nor device_predict" >&2
    exit 1
  fi
  for core in "${cores[@]}"; do
    name=${core%%|*}
    read -r -a flags <<<"${core#*|}"
    if ! arm-none-eabi-gcc "${flags[@]}" -Os --specs=nano.specs --specs=nosys.specs -std=c99 -Wall -Wextra -Wpedantic \
      -Werror -I"$dir" "${has[@]}" -o "$dir/main.elf" "$work/main.c" -lm; then
      echo "device_build_check: the header of $printout does not build for the $name" >&2
      exit 1
    fi
  done
  echo "device_build_check: $printout builds for the Cortex-M4F and the Cortex-M0+ (${has[*]})"
done

# The self-test: no file I/O, output through printf alone, so it links with
# newlib nano.
checks=$(realpath -e "$(dirname "$0")/fixtures/checks")
for sample in "iris.pruned.txt iris.arff iris.pred-dist.txt" "cpu.m5.txt cpu.arff cpu.pred.txt"; do
  read -r printout data predictions <<<"$sample"
  dir=$work/check-${printout%%.*}
  mkdir -p "$dir"
  "$classifier" --name device -o "$dir/device.h" "$checks/$printout"
  "$classifier" --name device --check "$checks/$data" --predictions "$checks/$predictions" -o "$dir/check.c" \
    "$checks/$printout"
  read -r -a flags <<<"${cores[0]#*|}"
  if ! arm-none-eabi-gcc "${flags[@]}" -Os --specs=nano.specs --specs=nosys.specs -std=c99 -Wall -Wextra -Wpedantic \
    -Werror -I"$dir" -o "$dir/check.elf" "$dir/check.c" -lm; then
    echo "device_build_check: the self-test of $printout on $data does not build for the Cortex-M4F" >&2
    exit 1
  fi
  echo "device_build_check: the self-test of $printout on $data links for the Cortex-M4F"
done
