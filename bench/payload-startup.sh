#!/bin/bash
# Start-up of a large package under Wine: the time from starting it to its visible main window,
# and its private memory (resident anonymous pages: the most seen until then, and at the
# window), beside a plain read of the package file. The file is read once beforehand, so every
# figure is taken with the package in the page cache.
# Usage: bench/payload-startup.sh [SIZE_MB] [TROVESMITH RUNTIME_EXE]
#   (default 1024 MB, this tree's build/native builder and build/win runtime)
set -euo pipefail
size_mb="${1:-1024}"
root="$(cd "$(dirname "$0")/.." && pwd)"
builder="${2:-$root/build/native/builder/cli/trovesmith}"
runtime="${3:-$root/build/win/app/trovesmith-sfx.exe}"
work="$(mktemp -d /tmp/ts-startup.XXXXXX)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "set DISPLAY to a (virtual) display" >&2; exit 2; }

mkdir -p "$work/data"
printf '[package]\ntitle = Start-up\n' > "$work/package.txt"
files=$(( (size_mb + 63) / 64 ))
for n in $(seq 1 "$files"); do
  head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/data/f$n.bin"
  printf '[file]\npath = f%s.bin\nsource = data/f%s.bin\nmethod = stored\n' "$n" "$n" >> "$work/package.txt"
done
"$builder" build "$work/package.txt" -o "$work/startup-bench.exe" --runtime "$runtime" >/dev/null
rm -rf "$work/data"
package="$work/startup-bench.exe"
bytes=$(stat -c %s "$package")

cp -a "$root/.cache/wine-template" "$WINEPREFIX"
wineserver -p
wine cmd.exe /c exit >/dev/null 2>&1  # the prefix's first start (its update) is not the package's
cat "$package" > /dev/null
read_start=$(date +%s%N)
dd if="$package" of=/dev/null bs=1M status=none
read_ms=$(( ($(date +%s%N) - read_start) / 1000000 ))

anon_kb() {  # resident anonymous memory of every process of the package
  local total=0 kb
  for pid in $(pgrep -f "startup-bench.exe" || true); do
    kb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}
start=$(date +%s%N)
(cd "$work" && wine startup-bench.exe >/dev/null 2>&1 &)
peak=0
while ! xdotool search --onlyvisible --classname "startup-bench.exe" >/dev/null 2>&1; do
  now=$(anon_kb)
  [ "$now" -gt "$peak" ] && peak=$now
  if [ $(( ($(date +%s%N) - start) / 1000000000 )) -gt 300 ]; then echo "no window after 300 s" >&2; exit 1; fi
  sleep 0.02
done
shown_ms=$(( ($(date +%s%N) - start) / 1000000 ))
at_window=$(anon_kb)
[ "$at_window" -gt "$peak" ] && peak=$at_window
echo "package: $((bytes / 1048576)) MiB, $files stored files; runtime $(basename "$(dirname "$runtime")")/$(basename "$runtime") $(stat -c %s "$runtime") bytes"
echo "plain read of the package file: ${read_ms} ms"
echo "start to visible window: ${shown_ms} ms"
echo "private memory (resident anonymous): at the window $((at_window / 1024)) MiB, most seen $((peak / 1024)) MiB"
