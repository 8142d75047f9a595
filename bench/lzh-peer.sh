#!/bin/bash
# LZH end to end: one file of SIZE_MB megabytes (the codec corpus of scripts/make-corpus, repeated)
# in a package (method lzh), extracted by a silent run under Wine (/S /D=...: the whole process,
# Wine's start, the package's integrity check, the run's progress pacing and the file writes
# included), beside lhasa writing the same LZH stream, a "-lh1-" member, to the file (lhasa pq), and gzip -dc and
# xz -dc writing the same file for context. Outputs are cleared and `sync` run before each run,
# the contenders alternate, the minimum of RUNS runs is kept (wall-clock time, and CPU time apart)
# and printed with the 1-minute load average when it started; every output is compared with the file.
# Usage: bench/lzh-peer.sh [SIZE_MB] [RUNS] [RUNTIME_EXE] [OTHER_RUNTIME_EXE]
#   (default 200 5, this tree's runtime; another runtime, an older build say, runs as "other")
#   A silent run makes no window: no display is needed.
set -euo pipefail
size_mb="${1:-200}" runs="${2:-5}"
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$root/build/native" win="$root/build/win"
runtime="${3:-$win/app/trovesmith-sfx.exe}" other="${4:-}"
command -v lhasa >/dev/null || apt-get -y -q install lhasa >/dev/null
[ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target trovesmith codec_bench -j2 >/dev/null
[ -n "${3:-}" ] || cmake --build "$win" --target trovesmith-sfx -j2 >/dev/null
corpus="$root/.cache/codec-corpus.bin"
[ -f "$corpus" ] || "$root/scripts/make-corpus" "$corpus"

work="$(mktemp -d "${TMPDIR:-/tmp}/ts-lzh-peer.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$root/.cache/wine-template" "$WINEPREFIX"
wineserver -p
wine cmd.exe /c exit >/dev/null 2>&1
out="$WINEPREFIX/drive_c/out"

while [ "$(stat -c %s "$work/data.bin" 2>/dev/null || echo 0)" -lt $((size_mb * 1048576)) ]; do cat "$corpus" >> "$work/data.bin"; done
truncate -s $((size_mb * 1048576)) "$work/data.bin"
# The builder and the benchmark's "-lh1-" writer share one encoder, so both hold the same stream.
printf '[package]\ntitle = LZH\n[file]\npath = data.bin\nsource = data.bin\nmethod = lzh\n' > "$work/package.txt"
"$native/builder/cli/trovesmith" build "$work/package.txt" -o "$work/lzh.exe" --runtime "$runtime" >/dev/null
[ -z "$other" ] || "$native/builder/cli/trovesmith" build "$work/package.txt" -o "$work/other.exe" --runtime "$other" >/dev/null
TS_CODEC_CORPUS="$work/data.bin" TS_CODEC_LH1_OUT="$work/data.lzh" "$native/bench/codec_bench" \
  --benchmark_filter=BM_Memcpy --benchmark_min_time=0.01 >/dev/null 2>&1
gzip -6 -c "$work/data.bin" > "$work/data.gz"
xz -3 -T1 -c "$work/data.bin" > "$work/data.xz"
printf '[package]\ntitle = Empty\n[file]\npath = one.txt\nsource = one.txt\n' > "$work/empty.txt"
echo 1 > "$work/one.txt"
"$native/builder/cli/trovesmith" build "$work/empty.txt" -o "$work/empty.exe" --runtime "$runtime" >/dev/null

timed() {  # prints wall-clock and CPU (user + system of the process and its children) milliseconds
  local l times TIMEFORMAT='%3R %3U %3S'
  rm -rf "$out"; mkdir -p "$out"; sync
  l=$(cut -d' ' -f1 /proc/loadavg)
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; exit 1; }
  read -r wall user system <<<"$times"
  echo "$(echo "$wall * 1000 / 1" | bc) $(echo "($user + $system) * 1000 / 1" | bc) $l"
}
ours() { timed wine "$work/lzh.exe" /S '/D=C:\out'; }
other() { timed wine "$work/other.exe" /S '/D=C:\out'; }
empty() { timed wine "$work/empty.exe" /S '/D=C:\out'; }
lhasa_x() { timed sh -c "lhasa pq '$work/data.lzh' > '$out/data.bin'"; }
gzip_d() { timed sh -c "gzip -dc '$work/data.gz' > '$out/data.bin'"; }
xz_d() { timed sh -c "xz -dc '$work/data.xz' > '$out/data.bin'"; }
check() { cmp -s "$work/data.bin" "$out/data.bin" || { echo "$1 output differs from the file" >&2; exit 1; }; }

names=(ours lhasa_x gzip_d xz_d empty)
[ -z "$other" ] || names+=(other)
declare -A best load cpu cpuload
for ((round = 0; round < runs; round++)); do
  for ((i = 0; i < ${#names[@]}; i++)); do
    name="${names[$(( (i + round) % ${#names[@]} ))]}"
    read -r ms c l <<<"$($name)"
    [ "$name" = empty ] || check "$name"
    if [ -z "${best[$name]:-}" ] || [ "$ms" -lt "${best[$name]}" ]; then best[$name]=$ms load[$name]=$l; fi
    if [ -z "${cpu[$name]:-}" ] || [ "$c" -lt "${cpu[$name]}" ]; then cpu[$name]=$c cpuload[$name]=$l; fi
  done
done
mb=$((size_mb * 1048576 / 1000000))
rate() { echo "scale=1; $mb * 1000 / $1" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc | sed 's/^\./0./'; }
echo "file: ${mb} MB ($(basename "$corpus") repeated); LZH stream $(( $(stat -c %s "$work/data.lzh") / 1000000 )) MB, gzip -6 $(( $(stat -c %s "$work/data.gz") / 1000000 )) MB, xz -3 $(( $(stat -c %s "$work/data.xz") / 1000000 )) MB"
echo "runtime: $runtime ($(stat -c %s "$runtime") bytes); best of $runs, outputs compared"
echo "  CPU is user + system time of the process (for ours: the Windows process, not the wineserver)"
for name in "${names[@]}"; do
  printf '  %-8s wall %6s ms %7s MB/s (load %s)   CPU %6s ms %7s MB/s (load %s)\n' "$name" "${best[$name]}" \
    "$(rate "${best[$name]}")" "${load[$name]}" "${cpu[$name]}" "$(rate "${cpu[$name]}")" "${cpuload[$name]}"
done
echo "  (empty: a package of one tiny file, silently: the fixed cost of a run under Wine)"
for kind in best cpu; do
  declare -n t=$kind
  echo "RATIO ($([ $kind = best ] && echo wall-clock || echo CPU time)) ours / lhasa -lh1- speed = $(ratio "${t[lhasa_x]}" "${t[ours]}")x end to end (goal >= 2.6x);" \
    "without the fixed cost $(ratio "${t[lhasa_x]}" "$(( t[ours] - t[empty] ))")x;" \
    "our time / gzip -dc $(ratio "${t[ours]}" "${t[gzip_d]}")x, / xz -dc $(ratio "${t[ours]}" "${t[xz_d]}")x"
  [ -z "$other" ] || echo "  other ($other) / lhasa -lh1- speed = $(ratio "${t[lhasa_x]}" "${t[other]}")x"
  unset -n t
done
echo "($(uptime | sed 's/.*load/load/'))"
