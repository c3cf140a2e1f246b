#!/usr/bin/env bash
# Checks that each of the README's two quick-start commands works on a bare
# Debian machine by itself: makes a minimal Debian root (debootstrap
# --variant=minbase) from the mirror this machine's apt uses, and for each
# command takes a fresh copy of that root, puts a clean clone of this
# repository's HEAD in it and runs the command there as root (chroot, /proc
# mounted, this machine's resolv.conf, CI=true so that the package check
# installs the package too). Prints pass or fail per command; exits 0 only if
# both pass. Takes a long while (the test command builds everything three
# times); not part of the test command. Run as root:
#
#   bash tools/check-bare-machine.sh [WORKDIR]
#
# WORKDIR (a new temporary directory by default) keeps the logs,
# WORKDIR/command-N.log; the roots are removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm

fail() { echo "check-bare-machine.sh: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "must run as root (debootstrap and chroot)"
command -v debootstrap >/dev/null 2>&1 || fail "debootstrap is missing: apt-get install debootstrap"

# The first Debian mirror that apt here uses for the suite, in either format of
# its sources files.
mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == suite) { print $i; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Stanzas are separated by empty lines; a stanza names its types, URIs and suites.
    awk -v suite="$suite" 'function flush() { if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ")) { split(uris, u, " "); print u[1]; found = 1 }
        types = uris = suites = "" }
      /^[ \t]*$/ { flush(); if (found) exit; next }
      /^#/ { next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "uris:" { $1 = ""; uris = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      END { if (!found) flush() }' "$file"
  done
}
url=$(mirror | head -n 1)
[ -n "$url" ] || fail "no mirror for $suite in /etc/apt/sources.list*"

# The commands: the lines of the first sh block of the README's quick start.
mapfile -t commands < <(awk '/^## Quick start/ { inside = 1; next } /^## / { inside = 0 }
  inside && /^```sh/ { block = 1; next } block && /^```/ { exit }
  block && !/^#/ && NF' "$root/README.md")
[ "${#commands[@]}" -eq 2 ] || fail "expected two commands in the README's quick start, found ${#commands[@]}"

work=${1:-$(mktemp -d /var/tmp/bare-machine.XXXXXX)}
mkdir -p "$work"
base=$work/base
mounted=()
cleanup() {
  local dir
  for dir in "${mounted[@]}"; do umount "$dir" 2>/dev/null || umount -l "$dir" || true; done
  rm -rf --one-file-system "$base" "$work"/chroot-*
}
trap cleanup EXIT

echo "check-bare-machine.sh: debootstrap --variant=minbase $suite from $url (log: $work/debootstrap.log)"
start=$SECONDS
debootstrap --variant=minbase "$suite" "$base" "$url" >"$work/debootstrap.log" 2>&1 ||
  fail "debootstrap failed; see $work/debootstrap.log"
echo "check-bare-machine.sh: debootstrap took $((SECONDS - start)) s"

clone=/usr/src/quorvane
status=0
for i in "${!commands[@]}"; do
  n=$((i + 1))
  command=${commands[$i]}
  chroot_dir=$work/chroot-$n
  log=$work/command-$n.log
  cp -a "$base" "$chroot_dir"
  cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
  git clone --quiet --no-hardlinks "$root" "$chroot_dir$clone"
  git -C "$chroot_dir$clone" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
  mount -t proc proc "$chroot_dir/proc"
  mounted+=("$chroot_dir/proc")
  echo "check-bare-machine.sh: command $n: $command (log: $log)"
  start=$SECONDS
  home=$(awk -F: '$1 == "root" { print $6 }' "$chroot_dir/etc/passwd")
  if chroot "$chroot_dir" /usr/bin/env -i HOME="$home" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
       CI=true /bin/bash -c "cd $clone && $command" </dev/null >"$log" 2>&1; then
    result=pass
  else
    result="fail (exit $?)"
    status=1
  fi
  echo "check-bare-machine.sh: command $n: $result in $((SECONDS - start)) s"
  umount "$chroot_dir/proc"
  unset 'mounted[-1]'
  rm -rf --one-file-system "$chroot_dir"
done
echo "check-bare-machine.sh: $([ "$status" = 0 ] && echo "both commands pass" || echo "a command fails") ($SECONDS s in all)"
exit "$status"
