#!/bin/bash
# Runs one extraction scenario in a prefix of its own, then reads back with lnkinfo the links
# the scenario expects (OUTDIR/NAME.links: "link path|target|working folder" a line, target "-"
# for one not compared), and
# compares the files below C:\ as the host holds them, names as UTF-8 bytes, with the ones the
# scenario expects (OUTDIR/NAME.files: "root<TAB>FOLDER" for each folder compared whole, then
# "file<TAB>FOLDER/PATH<TAB>TEXT" for each file below it).
# Usage: run-scenario.sh TSEXTRACT.exe NAME RUNTIME.exe OUTDIR
set -uo pipefail
driver="$1" name="$2" runtime="$3" outdir="$4"
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="$outdir/prefix-$name"
rm -rf "$prefix" "$outdir/$name.links" "$outdir/$name.files"

# Places only the host can make, seen by the scenario below C:\: a 1 MB disk (ts-small-disk)
# and a read-only disk holding ro.txt (ts-read-only). Mounting needs root; without it they
# are missing and the scenario skips their cases with a message.
mounts=()
release() { for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; rmdir "$m" 2>/dev/null; done; }
trap release EXIT
small_disk() {  # MOUNTPOINT LINK [FILE TEXT]: a 1 MB tmpfs, read-only when a file is given
  umount "$1" 2>/dev/null; mkdir -p "$1"
  mount -t tmpfs -o size=1m tmpfs "$1" 2>/dev/null || { echo "note: cannot mount a small disk at $1"; return; }
  mounts+=("$1")
  if [ $# -gt 2 ]; then
    printf '%s' "$4" > "$1/$3"
    mount -o remount,ro "$1" 2>/dev/null || { echo "note: cannot make $1 read-only"; return; }
  fi
  ln -s "$1" "$prefix/drive_c/$2"
}
if [ "$name" = files_not_written ] || [ "$name" = installer_small_and_read_only_disks ]; then
  cp -a "$root/.cache/wine-template" "$prefix"
  small_disk "$outdir/mnt-$name-disk" ts-small-disk
  small_disk "$outdir/mnt-$name-ro" ts-read-only ro.txt "old ro"
fi
# A package changed while it runs (changing_*) is changed here, from the host, where no sharing
# mode of the system's can refuse it: the driver asks in NAME.change ("truncate FILE SIZE" or
# "flip FILE OFFSET", FILE in OUTDIR) when the program waits, and learns from NAME.changed.
changer=""
if [[ "$name" == changing_* ]]; then
  rm -f "$outdir/$name.change" "$outdir/$name.changed"
  (
    for _ in $(seq 1 1800); do
      if [ -f "$outdir/$name.change" ]; then
        read -r verb file arg < "$outdir/$name.change"
        case "$verb" in
          truncate) truncate -s "$arg" "$outdir/$file" ;;
          flip) python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); b = f.read(1); f.seek(int(sys.argv[2])); f.write(bytes([b[0] ^ 0xFF]))' "$outdir/$file" "$arg" ;;
        esac
        touch "$outdir/$name.changed"
        exit 0
      fi
      sleep 0.1
    done
  ) &
  changer=$!
fi
TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$driver" "$name" "$runtime" "$outdir"
status=$?
if [ -n "$changer" ]; then kill "$changer" 2>/dev/null; wait "$changer" 2>/dev/null; fi
if [ $status -eq 0 ] && [ -f "$outdir/$name.links" ]; then
  field() { lnkinfo "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: \{0,1\}//p" | head -n1; }
  while IFS='|' read -r link target folder; do
    link="${link%$'\r'}"
    unix="$prefix/drive_c$(sed 's/^[A-Za-z]://; s/\\/\//g' <<<"$link")"
    if [ ! -f "$unix" ]; then echo "FAIL $name: no link file $unix"; status=1; continue; fi
    got_target="$(field "$unix" 'Local path')"
    got_folder="$(field "$unix" 'Working directory')"
    # "-": not compared (Wine 8 keeps a link's target in the ANSI code page only).
    [ "$target" = "-" ] || [ "$got_target" = "$target" ] || { echo "FAIL $name: $link points at '$got_target', expected '$target'"; status=1; }
    [ "$got_folder" = "$folder" ] || { echo "FAIL $name: $link starts in '$got_folder', expected '$folder'"; status=1; }
    echo "link $link -> $got_target (in $got_folder)"
  done < "$outdir/$name.links"
fi
if [ $status -eq 0 ] && [ -f "$outdir/$name.files" ]; then
  expected="$(grep -a $'^file\t' "$outdir/$name.files" | cut -f2- | LC_ALL=C sort)"
  actual="$(cd "$prefix/drive_c" && grep -a $'^root\t' "$outdir/$name.files" | cut -f2 | while IFS= read -r folder; do
    find "$folder" -type f | while IFS= read -r file; do printf '%s\t%s\n' "$file" "$(cat "$file")"; done
  done | LC_ALL=C sort)"
  if [ "$expected" != "$actual" ]; then
    echo "FAIL $name: the files on disk differ (< expected, > found):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
    status=1
  else
    echo "files: $(grep -ac $'^file\t' "$outdir/$name.files") as expected"
  fi
fi
[ $status -eq 0 ] && rm -rf "$prefix"
exit $status
