#!/bin/bash
# Large packages beside NSIS (makensis 3.08, x86-64 Unicode installers) under the same Wine.
# The same generated file sets go into our package (trovesmith build) and an NSIS installer; both
# run silently (ours /S /D=C:\out-ts, NSIS /S /D=C:\out-nsis), the contenders alternating, the
# outputs cleared and `sync` before each run, the minimum of RUNS runs kept; the outputs are
# compared with the source files afterwards. Every figure is printed with its goal and the
# 1-minute load average of the machine when the kept run started (this is a shared machine).
#
#   stored   SCALE MB of random files: ours (stored) beside a plain copy of the same files
#            under the same Wine (xcopy /E), Linux `cp -r` for context, and NSIS (SetCompress off)
#   window   the stored package started without switches: time from CreateProcess to its
#            visible main window (ours: caption "Trovesmith", after the package's integrity
#            check; NSIS: its "PeerSetup Setup" page, after its own CRC check of the whole file)
#   mixed    SCALE MB, a third each random (stored), run-length data (rle), text (lzh), beside
#            NSIS zlib
#   small    SMALL files of 256 bytes to 32 KB in 40 folders (method auto), beside NSIS zlib
#   memory   2 x SCALE MB of random files (stored): our silent run, sampled every 20 ms in
#            /proc/PID/status of the Windows process (Wine runs it as one Linux process):
#            RssAnon, resident anonymous memory (private bytes that are in memory; the mapped
#            package file is file-backed and not counted), its highest sample, and VmHWM, the
#            peak resident set (working set) including the mapped package pages
#
# Usage: bench/nsis-peer.sh [SCALE_MB] [RUNS] [SMALL]   (default 1024 3 2000)
#   TS_PEER_ONLY="stored mixed ..." runs only the named scenarios. Needs DISPLAY (a virtual
#   display is enough) for the window scenario.
set -euo pipefail
scale="${1:-1024}" runs="${2:-3}" small="${3:-2000}"
only="${TS_PEER_ONLY:-stored window mixed small memory}"
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$root/build/native" win="$root/build/win"
[ -n "${DISPLAY:-}" ] || { echo "set DISPLAY to a (virtual) display" >&2; exit 2; }
command -v makensis >/dev/null || apt-get -y -q install nsis >/dev/null
[ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
[ -f "$win/build.ninja" ] || cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$root/.cache/mingw-gtest;$root/.cache/mingw-jpeg-small" >/dev/null
cmake --build "$native" --target trovesmith -j2 >/dev/null
cmake --build "$win" --target trovesmith-sfx extraction_timer -j2 >/dev/null
trovesmith="$native/builder/cli/trovesmith" runtime="$win/app/trovesmith-sfx.exe"
timer="$win/tests/extraction/extraction_timer.exe"

work="$(mktemp -d "${TMPDIR:-/tmp}/ts-nsis-peer.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$root/.cache/wine-template" "$WINEPREFIX"
wineserver -p
wine cmd.exe /c exit >/dev/null 2>&1  # the prefix's first start (its update) is no contender's
drive_c="$WINEPREFIX/drive_c"
winpath() { echo "Z:${1//\//\\}"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
load() { cut -d' ' -f1 /proc/loadavg; }

echo "nsis-peer: scale ${scale} MB, ${runs} runs each, ${small} small files; $(nproc) cores; $(makensis -VERSION) ; runtime $(stat -c %s "$runtime") bytes"
echo "start: $(uptime)"

# gen KIND DIR SIZE_MB|COUNT: a file set, the same bytes for every run of this script.
gen() {
  python3 - "$@" <<'PY'
import os, random, sys
kind, folder, amount = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
random.seed(7)
MB, block = 1024 * 1024, 4 * 1024 * 1024
def runs_block(size):
    out = bytearray()
    while len(out) < size:
        out += bytes([random.randrange(256)]) * random.choice((1, 2, 3, 40, 120, 250))
    return bytes(out[:size])
words = [("".join(random.choice("etaoinshrdlucmfwyp") for _ in range(random.randrange(2, 9)))).encode() for _ in range(3000)]
def text_block(size):
    out = bytearray()
    while len(out) < size:
        out += random.choice(words) + (b"\r\n" if random.random() < 0.08 else b" ")
    return bytes(out[:size])
def write(path, size, source):
    with open(path, "wb") as out:
        while size:
            piece = min(size, block)
            out.write(os.urandom(piece) if source is None else source[:piece])
            size -= piece
methods = []
if kind == "stored":   # files of 64 MB (the last one shorter)
    left, n = amount * MB, 0
    while left:
        size = min(left, 64 * MB)
        write(os.path.join(folder, f"r{n:03}.bin"), size, None)
        methods.append((f"r{n:03}.bin", "stored"))
        left, n = left - size, n + 1
elif kind == "mixed":  # 12 files, a third each of random, run-length and text data
    per_file = amount * MB // 12
    sources = {"stored": None, "rle": runs_block(block), "lzh": text_block(block)}
    for n in range(12):
        method = ("stored", "rle", "lzh")[n % 3]
        write(os.path.join(folder, f"{method}{n:02}.bin"), per_file, sources[method])
        methods.append((f"{method}{n:02}.bin", method))
else:                  # `amount` small files in 40 folders
    runs, text = runs_block(block), text_block(block)
    for n in range(amount):
        sub = os.path.join(folder, f"d{n % 40:02}")
        os.makedirs(sub, exist_ok=True)
        size = int(256 * 2 ** random.uniform(0, 7))
        pick = random.random()
        start = random.randrange(block - size)
        data = os.urandom(size) if pick < 0.2 else (runs if pick < 0.4 else text)[start:start + size]
        open(os.path.join(sub, f"f{n:04}.dat"), "wb").write(data)
open(folder + ".methods", "w").write("".join(f"{name}\t{method}\n" for name, method in methods))
PY
}

# build_ours DIR PACKAGE METHOD: METHOD "per-file" takes each file's method from DIR.methods.
build_ours() {
  local dir="$1" package="$2" method="$3"
  {
    printf '[package]\ntitle = Peer\n'
    if [ "$method" = per-file ]; then
      while IFS=$'\t' read -r name m; do
        printf '[file]\npath = big\\%s\nsource = %s/%s\nmethod = %s\n' "$name" "$dir" "$name" "$m"
      done < "$dir.methods"
    else
      printf '[folder]\npath = big\nsource = %s\nmethod = %s\n' "$dir" "$method"
    fi
  } > "$package.txt"
  "$trovesmith" build "$package.txt" -o "$package" --runtime "$runtime" >/dev/null
}

# build_nsis DIR PACKAGE COMPRESSION: zlib or stored.
build_nsis() {
  local dir="$1" package="$2" compression="$3"
  cat > "$work/peer.nsi" <<'NSI'
Unicode true
Target amd64-unicode
!ifdef STORED
SetCompress off
!else
SetCompressor zlib
!endif
RequestExecutionLevel user
Name "PeerSetup"
OutFile "${OUT}"
InstallDir "C:\out-nsis"
Page directory
Page instfiles
Section
  SetOutPath "$INSTDIR\big"
  File /r "${SRC}/*"
SectionEnd
NSI
  local defines=(-DOUT="$package" -DSRC="$dir")
  [ "$compression" = stored ] && defines+=(-DSTORED)
  makensis -V1 "${defines[@]}" "$work/peer.nsi" >/dev/null
}

# Contenders: each prints "MILLISECONDS LOAD" after a run from cleared outputs.
clear_outputs() { rm -rf "$drive_c/out-ts" "$drive_c/out-nsis" "$drive_c/out-copy"; sync; }
timed() {  # timed COMMAND...: the command's exit code must be 0
  local l start rc
  clear_outputs
  l=$(load) start=$(now_ms)
  "$@" >/dev/null 2>&1 && rc=0 || rc=$?
  [ "$rc" = 0 ] || { echo "failed ($rc): $*" >&2; exit 1; }
  echo "$(( $(now_ms) - start )) $l"
}
ours() { timed wine "$1" /S '/D=C:\out-ts'; }
nsis() { timed wine "$1" /S '/D=C:\out-nsis'; }
xcopy() { timed wine xcopy.exe "$(winpath "$1")" 'C:\out-copy' /E /I /Q /Y; }
cp_r() { timed cp -r "$1" "$drive_c/out-copy"; }

# race NAME=COMMAND...: RUNS rounds, each contender once a round, the order turning every round;
# sets best_NAME and load_NAME (the load when the kept run started).
race() {
  local count=$# round i name result ms l
  local -a entries=("$@")
  for ((round = 0; round < runs; round++)); do
    for ((i = 0; i < count; i++)); do
      local entry="${entries[$(( (i + round) % count ))]}"
      name="${entry%%=*}"
      result=$(eval "${entry#*=}")
      read -r ms l <<<"$result"
      local best="best_$name"
      if [ -z "${!best:-}" ] || [ "$ms" -lt "${!best}" ]; then
        printf -v "best_$name" '%s' "$ms"
        printf -v "load_$name" '%s' "$l"
      fi
    done
  done
}
same() {  # same SOURCE OUTPUT LABEL: the output holds the source's files, byte for byte
  if diff -rq "$1" "$2" >/dev/null; then echo "  contents: $3 output matches the source files"
  else echo "  contents: $3 output DIFFERS from the source files"; diff -rq "$1" "$2" | head -n 5; fi
}
mb() { echo "scale=0; $(du -sb "$1" | cut -f1) / 1000000" | bc; }
ratio() { echo "scale=3; $1 / $2" | bc | sed 's/^\./0./'; }
verdict() { if [ "$(echo "$1" | bc)" = 1 ]; then echo met; else echo "NOT met"; fi; }

for scenario in $only; do
  case "$scenario" in
  stored|window)
    [ -f "$work/stored-ts.exe" ] || {
      gen stored "$work/stored" "$scale"
      build_ours "$work/stored" "$work/stored-ts.exe" stored
      build_nsis "$work/stored" "$work/stored-nsis.exe" stored
    }
    if [ "$scenario" = stored ]; then
      best_ours="" best_nsis="" best_xcopy="" best_cp=""
      race "ours=ours $work/stored-ts.exe" "nsis=nsis $work/stored-nsis.exe" "xcopy=xcopy $work/stored" "cp=cp_r $work/stored"
      size=$(mb "$work/stored")
      echo "stored: ${size} MB of random files; packages: ours $(mb "$work/stored-ts.exe") MB, NSIS $(mb "$work/stored-nsis.exe") MB"
      echo "  ours     ${best_ours} ms = $(( size * 1000 / best_ours )) MB/s (load ${load_ours})"
      echo "  NSIS     ${best_nsis} ms = $(( size * 1000 / best_nsis )) MB/s (load ${load_nsis})"
      echo "  xcopy    ${best_xcopy} ms = $(( size * 1000 / best_xcopy )) MB/s (wine xcopy.exe /E, load ${load_xcopy})"
      echo "  cp -r    ${best_cp} ms = $(( size * 1000 / best_cp )) MB/s (Linux, for context, load ${load_cp})"
      r=$(ratio "$best_xcopy" "$best_ours")
      echo "  RATIO stored extraction speed / xcopy speed = ${r}x (goal >= 0.5x: $(verdict "$r >= 0.5")); / cp -r speed $(ratio "$best_cp" "$best_ours")x; / NSIS speed $(ratio "$best_nsis" "$best_ours")x"
      ours "$work/stored-ts.exe" >/dev/null && same "$work/stored" "$drive_c/out-ts/big" ours
      nsis "$work/stored-nsis.exe" >/dev/null && same "$work/stored" "$drive_c/out-nsis/big" NSIS
    else
      window() {  # window PACKAGE TITLE
        local l start out
        sync
        l=$(load)
        out=$(wine "$timer" window "$(winpath "$1")" "$2" | tr -d '\r')
        echo "$(sed -n 's/^window_ms=//p' <<<"$out") $l"
      }
      best_ours="" best_nsis=""
      race "ours=window $work/stored-ts.exe Trovesmith" "nsis=window $work/stored-nsis.exe PeerSetup"
      echo "window: ${scale} MB stored package, CreateProcess to the visible main window (extraction_timer window), integrity check included"
      echo "  ours     ${best_ours} ms (load ${load_ours}); NSIS ${best_nsis} ms (load ${load_nsis})"
      r=$(ratio "$best_ours" "$best_nsis")
      echo "  RATIO ours / NSIS = ${r}x (goal <= 1: $(verdict "$r <= 1"))"
    fi
    if [ "$scenario" = window ] || [[ " $only " != *" window "* ]]; then rm -rf "$work"/stored*; fi
    ;;
  mixed|small)
    if [ "$scenario" = mixed ]; then gen mixed "$work/mixed" "$scale"; method=per-file
    else gen small "$work/small" "$small"; method=auto; fi
    build_ours "$work/$scenario" "$work/$scenario-ts.exe" "$method"
    build_nsis "$work/$scenario" "$work/$scenario-nsis.exe" zlib
    best_ours="" best_nsis=""
    race "ours=ours $work/$scenario-ts.exe" "nsis=nsis $work/$scenario-nsis.exe"
    size=$(mb "$work/$scenario")
    if [ "$scenario" = mixed ]; then echo "mixed: ${size} MB in 12 files (stored, RLE, LZH)"; goal=1.5
    else echo "small: ${small} files, ${size} MB (method auto)"; goal=2; fi
    echo "  packages: ours $(mb "$work/$scenario-ts.exe") MB, NSIS zlib $(mb "$work/$scenario-nsis.exe") MB"
    echo "  ours     ${best_ours} ms (load ${load_ours}); NSIS zlib ${best_nsis} ms (load ${load_nsis})"
    r=$(ratio "$best_ours" "$best_nsis")
    echo "  RATIO ours / NSIS zlib time = ${r}x (goal <= ${goal}x: $(verdict "$r <= $goal"))"
    same "$work/$scenario" "$drive_c/out-nsis/big" NSIS
    ours "$work/$scenario-ts.exe" >/dev/null && same "$work/$scenario" "$drive_c/out-ts/big" ours
    rm -rf "$work/$scenario"*
    ;;
  memory)
    gen stored "$work/memory" $(( 2 * scale ))
    build_ours "$work/memory" "$work/memory-ts.exe" stored
    package_mb=$(mb "$work/memory-ts.exe")
    peak_anon=0 peak_hwm=0 l=$(load)
    for ((round = 0; round < runs; round++)); do
      clear_outputs
      wine "$work/memory-ts.exe" /S '/D=C:\out-ts' >/dev/null 2>&1 &
      pid=$!
      anon=0 hwm=0
      while [ -r "/proc/$pid/status" ]; do
        read -r a h < <(awk '/^RssAnon:/ {a=$2} /^VmHWM:/ {h=$2} END {print a+0, h+0}' "/proc/$pid/status" 2>/dev/null || echo "0 0")
        [ "$a" -gt "$anon" ] && anon=$a
        [ "$h" -gt "$hwm" ] && hwm=$h
        sleep 0.02
      done
      wait "$pid" || { echo "memory run failed" >&2; exit 1; }
      [ "$anon" -gt "$peak_anon" ] && peak_anon=$anon
      [ "$hwm" -gt "$peak_hwm" ] && peak_hwm=$hwm
    done
    echo "memory: ${package_mb} MB package of stored random files, silent run, ${runs} runs (load ${l} at the first)"
    echo "  ours: highest RssAnon $(( peak_anon / 1024 )) MB (private, resident); highest VmHWM $(( peak_hwm / 1024 )) MB (working set with the mapped package)"
    r=$(( peak_anon / 1024 ))
    echo "  RATIO private memory / 64 MB = $(ratio "$r" 64)x (goal < 64 MB: $(verdict "$r < 64"))"
    same "$work/memory" "$drive_c/out-ts/big" ours
    rm -rf "$work"/memory*
    ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
  esac
  echo "  ($(uptime | sed 's/.*load/load/'))"
done
