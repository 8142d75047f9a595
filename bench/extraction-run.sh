#!/bin/bash
# Measures one extraction run under Wine: a package of SIZE_MB megabytes of files (a third
# stored random bytes, a third run-length data, a third LZH text) extracted into the temporary
# folder, beside a plain copy of the package file on the same drive; and the peak space the
# run's own files (work files, replacement files: *.tmp) take in the temporary folder meanwhile.
# Usage: bench/extraction-run.sh [SIZE_MB]   (default 1024)
set -euo pipefail
size_mb="${1:-1024}"
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$root/build/run-native" win="$root/build/run-win"
[ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
[ -f "$win/build.ninja" ] || cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$root/.cache/mingw-gtest;$root/.cache/mingw-jpeg" >/dev/null
cmake --build "$native" --target trovesmith -j2 >/dev/null
cmake --build "$win" --target trovesmith-sfx extraction_timer -j2 >/dev/null

work="$(mktemp -d /tmp/ts-extract-bench.XXXXXX)"
sampler=""
trap 'if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
mkdir -p "$work/data"
python3 - "$work" "$size_mb" <<'PY'
import os, random, sys
work, size_mb = sys.argv[1], int(sys.argv[2])
random.seed(7)
per_file = size_mb * 1024 * 1024 // 12
block = 4 * 1024 * 1024
runs = bytearray()
while len(runs) < block:
    runs += bytes([random.randrange(256)]) * random.choice((1, 2, 3, 40, 120, 250))
words = [("".join(random.choice("etaoinshrdlucmfwyp") for _ in range(random.randrange(2, 9)))).encode() for _ in range(3000)]
text = bytearray()
while len(text) < block:
    text += random.choice(words) + (b"\r\n" if random.random() < 0.08 else b" ")
kinds = {"stored": None, "rle": bytes(runs[:block]), "lzh": bytes(text[:block])}
lines = ["[package]", "extract-to-temp = yes"]
for n in range(12):
    method = ("stored", "rle", "lzh")[n % 3]
    name = f"{method}{n:02}.bin"
    with open(os.path.join(work, "data", name), "wb") as out:
        left = per_file
        while left:
            piece = min(left, block)
            out.write(os.urandom(piece) if kinds[method] is None else kinds[method][:piece])
            left -= piece
    lines += ["[file]", f"path = big\\{name}", f"source = data/{name}", f"method = {method}"]
open(os.path.join(work, "package.txt"), "w").write("\n".join(lines) + "\n")
PY
expanded=$(du -cb "$work"/data/*.bin | tail -n1 | cut -f1)
start=$(date +%s.%N)
"$native/builder/cli/trovesmith" build "$work/package.txt" -o "$work/package.exe" --runtime "$win/app/trovesmith-sfx.exe" >/dev/null
build_s=$(echo "$(date +%s.%N) - $start" | bc)
rm -rf "$work/data"
package=$(stat -c %s "$work/package.exe")
largest=$("$native/builder/cli/trovesmith" sections "$work/package.exe" | tail -n +2 | while read -r name; do
  "$native/builder/cli/trovesmith" section "$work/package.exe" "$name" "$work/section.bin" >/dev/null 2>&1 &&
    stat -c %s "$work/section.bin"; done | sort -n | tail -n1)
rm -f "$work/section.bin"

prefix="$work/prefix"
temp="$prefix/drive_c/users/root/Temp"
winpath() { echo "Z:${1//\//\\}"; }
# The run's own files in the temporary folder, sampled until the run ends.
(peak=0; while true; do
   now=$(find "$temp" -maxdepth 1 -name '*.tmp' -printf '%s\n' 2>/dev/null | awk '{s+=$1} END {print s+0}' || true)
   if [ "$now" -gt "$peak" ]; then peak=$now; echo "$peak" > "$work/peak"; fi
   sleep 0.1
 done) &
sampler=$!
run=$(TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$win/tests/extraction/extraction_timer.exe" run "$(winpath "$work/package.exe")" | tr -d '\r')
kill "$sampler" 2>/dev/null || true
sampler=""
extracted=$(du -sb "$temp/big" | cut -f1)
copy=$(TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$win/tests/extraction/extraction_timer.exe" copy \
  "$(winpath "$work/package.exe")" 'C:\users\root\Temp\copy.bin' | tr -d '\r')
leftover=$(find "$temp" -maxdepth 1 -name 'abc*.tmp' | wc -l)

extract_ms=$(sed -n 's/^extract_ms=//p' <<<"$run")
startup_ms=$(sed -n 's/^startup_ms=//p' <<<"$run")
copy_ms=$(sed -n 's/^copy_ms=//p' <<<"$copy")
python3 - <<PY
mb = 1e6
expanded, package, extracted = $expanded, $package, $extracted
extract_s, copy_s, startup_s = $extract_ms / 1000, $copy_ms / 1000, $startup_ms / 1000
print(f"files: {expanded / mb:.0f} MB in 12 sections (stored, RLE, LZH); package {package / mb:.0f} MB, built in {float('$build_s'):.0f} s")
print(f"start-up (image read, control sections): {startup_s:.1f} s")
print(f"extraction run: {extract_s:.1f} s = {expanded / mb / extract_s:.1f} MB/s of files written, "
      f"{package / mb / extract_s:.1f} MB/s of package read; extracted {extracted / mb:.0f} MB")
print(f"plain copy of the package: {copy_s:.1f} s = {package / mb / copy_s:.1f} MB/s; "
      f"extraction takes {extract_s / copy_s:.1f} times as long")
print(f"peak of the run's *.tmp files in the temporary folder: {int(open('$work/peak').read() if __import__('os').path.exists('$work/peak') else 0) / mb:.0f} MB "
      f"(largest section {$largest / mb:.0f} MB); work files left: $leftover")
PY
