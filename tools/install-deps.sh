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
set -euo pipefail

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
# apt-get's output only when it fails: a full install prints thousands of lines.
if ! { apt-get update && apt-get install -y --no-install-recommends "${packages[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "install-deps.sh: apt-get failed for: ${packages[*]}" >&2
  exit 1
fi

mapfile -t packages < <(missing)
if [ "${#packages[@]}" -gt 0 ]; then
  echo "install-deps.sh: still missing after apt-get install: ${packages[*]}" >&2
  exit 1
fi
