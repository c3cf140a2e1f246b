#!/usr/bin/env bash
# Installs the Debian packages that a command of this project needs, only
# those that are missing:
#
#   bash tools/install-deps.sh build   cmake, g++, make: build quorvane and
#                                      run it on the example
#   bash tools/install-deps.sh test    everything the test command uses
#                                      (bash tests/all.sh), build set included
#
# With nothing missing it does nothing. As root it runs apt-get update once and
# installs what is missing, without recommended packages; as any other user it
# names what is missing and the command that installs it, and fails. Either
# way it fails unless every tool it checks is there afterwards.
#
# Where another package manager holds apt's or dpkg's locks (unattended
# upgrades on a fresh machine, a second install), it waits for them up to
# lock_wait seconds, 10 minutes, in all, then fails.
set -euo pipefail
lock_wait=600

usage() {
  echo "usage: bash tools/install-deps.sh build|test" >&2
  exit 2
}
[ "$#" -eq 1 ] || usage
case "$1" in
  build | test) wanted=$1 ;;
  *) usage ;;
esac

has() { command -v "$1" >/dev/null 2>&1; }

# The fuzzer's runtime comes apart from the compiler.
has_fuzzer_runtime() {
  has clang++ && [ -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}

# newlib nano for the microcontrollers, which the cross compiler finds when
# it is there (else it prints the bare file name).
has_newlib_nano() {
  has arm-none-eabi-gcc && [ "$(arm-none-eabi-gcc -print-file-name=nano.specs)" != nano.specs ]
}

# Prints the package of every tool of the set that is missing, one a line.
missing() {
  has cmake || echo cmake
  has g++ || echo g++
  has make || echo make
  [ "$wanted" = test ] || return 0
  has cc || echo gcc
  has clang++ || echo clang
  has_fuzzer_runtime || echo libclang-rt-dev
  [ -f /usr/include/gtest/gtest.h ] || echo libgtest-dev
  has setpriv || echo util-linux
  has man || echo man-db
  has groff || echo groff-base
  has dpkg-shlibdeps || echo dpkg-dev
  # The Debian package generator's dependency scan runs file on every binary.
  has file || echo file
  has lintian || echo lintian
  # The check of the test command copies the tracked files.
  has git || echo git
  # A classifier test builds a locale whose decimal point is a comma.
  [ -f /usr/share/i18n/locales/de_DE ] || echo locales
  # The test of --dot renders its drawings.
  has dot || echo graphviz
  # The device build check compiles headers for Cortex-M cores.
  has arm-none-eabi-gcc || echo gcc-arm-none-eabi
  has_newlib_nano || echo libnewlib-arm-none-eabi
}

mapfile -t packages < <(missing)
[ "${#packages[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ] || ! has apt-get; then
  echo "install-deps.sh: missing packages for '$wanted': ${packages[*]}: install them as root with" \
    "apt-get install --no-install-recommends ${packages[*]}" >&2
  exit 1
fi

echo "install-deps.sh: installing ${packages[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
deadline=$((SECONDS + lock_wait))

# The seconds left to wait for a lock, at least 1 (0 would not wait at all).
seconds_left() {
  local left=$((deadline - SECONDS))
  echo $((left > 0 ? left : 1))
}

# apt-get's output only when it fails: a full install prints thousands of lines.
apt_failed() {
  tail -n 40 "$log" >&2
  echo "install-deps.sh: apt-get $1 failed for: ${packages[*]}" >&2
  exit 1
}

# apt-get install waits for dpkg's locks by itself, as long as
# DPkg::Lock::Timeout says; apt-get update gives up at once when another
# holds the lock of the package lists, so it is tried again every 5 seconds.
waiting=false
until apt-get -o DPkg::Lock::Timeout="$(seconds_left)" update >"$log" 2>&1; do
  grep -q '^E: Could not get lock' "$log" || apt_failed update
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "install-deps.sh: another package manager held apt's lock for $lock_wait seconds" >&2
    apt_failed update
  fi
  if [ "$waiting" = false ]; then
    echo "install-deps.sh: another package manager holds apt's lock; waiting up to $lock_wait seconds"
    waiting=true
  fi
  sleep 5
done
apt-get -o DPkg::Lock::Timeout="$(seconds_left)" install -y --no-install-recommends "${packages[@]}" >"$log" 2>&1 ||
  apt_failed install

mapfile -t packages < <(missing)
if [ "${#packages[@]}" -gt 0 ]; then
  echo "install-deps.sh: still missing after apt-get install: ${packages[*]}" >&2
  exit 1
fi
