#!/bin/bash
# What encryption costs a silent run under Wine: the same SIZE_MB megabytes of incompressible
# files (stored either way) extracted from a plain package and from one encrypted under a
# package password, the contenders alternating, best of RUNS each; and the key derivation
# alone, as the difference between a one-byte package encrypted and plain; and the most private
# memory (resident anonymous pages) the runtime's process held in each big run.
# Usage: bench/crypto-extraction.sh [SIZE_MB] [RUNS]   (defaults 1024 and 3)
# TS_TOOL=PATH builds the packages with another build of the trovesmith tool (another chunk size).
set -euo pipefail
size_mb="${1:-1024}" runs="${2:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${TS_TOOL:-$root/build/native/builder/cli/trovesmith}" runtime="$root/build/win/app/trovesmith-sfx.exe"
[ -x "$tool" ] && [ -f "$runtime" ] || { echo "build first (scripts/build)"; exit 1; }
work="$(mktemp -d /tmp/ts-crypto-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
for n in 0 1 2 3; do head -c $((size_mb * 1024 * 1024 / 4)) /dev/urandom >"$work/data/f$n.bin"; done
printf 'x' >"$work/data/tiny.bin"
describe() {  # NAME PASSWORD FILES...
  local name="$1" password="$2"; shift 2
  { echo "[package]"; [ -z "$password" ] || echo "password = $password"
    for f in "$@"; do printf '[file]\npath = %s\nsource = data/%s\nmethod = stored\n' "$f" "$f"; done; } >"$work/$name.pkg"
  "$tool" build "$work/$name.pkg" -o "$work/$name.exe" --runtime "$runtime" >/dev/null 2>&1
}
describe plain "" f0.bin f1.bin f2.bin f3.bin
describe encrypted "correct horse battery staple" f0.bin f1.bin f2.bin f3.bin
describe tiny-plain "" tiny.bin
describe tiny-encrypted "correct horse battery staple" tiny.bin
rm -rf "$work/data"
printf 'correct horse battery staple\r\n' >"$work/passwords.txt"

export TS_KEEP_PREFIX="$work/prefix"
out="$work/prefix/drive_c/out"
winpath() { echo "Z:${1//\//\\}"; }
# Keeps in $work/NAME.peak the most KB of RssAnon a process named NAME.exe has held (the
# system keeps 15 characters of a process name: NAME.exe must fit).
sample_private() {  # NAME
  local peak pid now
  peak=$(cat "$work/$1.peak" 2>/dev/null || echo 0)
  while true; do
    for pid in $(pgrep -x "$1.exe"); do
      now=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      if [ "${now:-0}" -gt "$peak" ]; then peak=$now; echo "$peak" >"$work/$1.peak"; fi
    done
    sleep 0.05
  done
}
run() {  # PACKAGE -> seconds
  rm -rf "$out"; sync
  local start end sampler=0 rc=0
  case "$1" in plain | encrypted) sample_private "$1" & sampler=$! ;; esac
  start=$(date +%s.%N)
  "$root/scripts/wine-run" "$(winpath "$work/$1.exe")" /S '/D=C:\out' "/PASSWORDS=$(winpath "$work/passwords.txt")" \
    >/dev/null 2>&1 || rc=$?
  end=$(date +%s.%N)
  [ "$sampler" = 0 ] || kill "$sampler"
  [ "$rc" = 0 ] || { echo "$1: exit $rc" >&2; exit 1; }
  echo "$end - $start" | bc
}
best() { sort -g | head -n1; }
declare -A times
for ((i = 0; i < runs; ++i)); do
  for p in plain encrypted tiny-plain tiny-encrypted; do times[$p]+="$(run "$p") "; done
done
plain=$(tr ' ' '\n' <<<"${times[plain]}" | grep . | best)
encrypted=$(tr ' ' '\n' <<<"${times[encrypted]}" | grep . | best)
tiny_plain=$(tr ' ' '\n' <<<"${times[tiny-plain]}" | grep . | best)
tiny_encrypted=$(tr ' ' '\n' <<<"${times[tiny-encrypted]}" | grep . | best)
python3 - <<PY
size = $size_mb
plain, encrypted, tp, te = $plain, $encrypted, $tiny_plain, $tiny_encrypted
private_plain, private_encrypted = $(cat "$work/plain.peak" 2>/dev/null || echo 0), $(cat "$work/encrypted.peak" 2>/dev/null || echo 0)
derive = te - tp
print(f"{size} MB stored, silent run, best of $runs (load: {open('/proc/loadavg').read().split()[0]})")
print(f"plain package:     {plain:6.2f} s  ({size / plain:6.0f} MB/s)")
print(f"encrypted package: {encrypted:6.2f} s  ({size / encrypted:6.0f} MB/s), {100 * (encrypted / plain - 1):+.1f} %")
print(f"key derivation (one-byte packages, encrypted minus plain): {derive:.2f} s")
print(f"decryption alone: {100 * ((encrypted - derive) / plain - 1):+.1f} % (goal: at most +10 %)")
print(f"most private memory of the run (RssAnon): plain {private_plain / 1024:.1f} MB, "
      f"encrypted {private_encrypted / 1024:.1f} MB")
PY
