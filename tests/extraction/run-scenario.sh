#!/bin/bash
# Runs one extraction scenario in a prefix of its own, then reads back with lnkinfo the links
# the scenario expects (OUTDIR/NAME.links: "link path|target|working folder" a line).
# Usage: run-scenario.sh TSEXTRACT.exe NAME RUNTIME.exe OUTDIR
set -uo pipefail
driver="$1" name="$2" runtime="$3" outdir="$4"
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="$outdir/prefix-$name"
rm -rf "$prefix" "$outdir/$name.links"
TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$driver" "$name" "$runtime" "$outdir"
status=$?
if [ $status -eq 0 ] && [ -f "$outdir/$name.links" ]; then
  field() { lnkinfo "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: \{0,1\}//p" | head -n1; }
  while IFS='|' read -r link target folder; do
    link="${link%$'\r'}"
    unix="$prefix/drive_c$(sed 's/^[A-Za-z]://; s/\\/\//g' <<<"$link")"
    if [ ! -f "$unix" ]; then echo "FAIL $name: no link file $unix"; status=1; continue; fi
    got_target="$(field "$unix" 'Local path')"
    got_folder="$(field "$unix" 'Working directory')"
    [ "$got_target" = "$target" ] || { echo "FAIL $name: $link points at '$got_target', expected '$target'"; status=1; }
    [ "$got_folder" = "$folder" ] || { echo "FAIL $name: $link starts in '$got_folder', expected '$folder'"; status=1; }
    echo "link $link -> $got_target (in $got_folder)"
  done < "$outdir/$name.links"
fi
[ $status -eq 0 ] && rm -rf "$prefix"
exit $status
