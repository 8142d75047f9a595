#!/bin/bash
# Runs one scenario of the names suite under the ANSI code page of TS_WINE_CODEPAGE: builds
# names.exe from names.pkg with the native trovesmith, writes the package paths the
# description gives (names.paths) for the driver, runs the driver in a prefix of its own, then
# checks on the Linux side, as bytes, what the driver said to expect: the files below the
# destination (SCENARIO.files) and the links read back with lnkinfo (SCENARIO.links).
# Usage: run-names.sh TSNAMES.exe SCENARIO RUNTIME.exe TROVESMITH OUTDIR
set -uo pipefail
driver="$1" name="$2" runtime="$3" tool="$4" outdir="$5"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
page="${TS_WINE_CODEPAGE:?TS_WINE_CODEPAGE must name the ANSI code page (1252, 1251, 932)}"
work="$outdir/$name-cp$page"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
status=0
fail() { echo "FAIL $name under code page $page: $*"; status=1; }
[ -x "$tool" ] || { echo "FAIL $name: no native trovesmith at $tool (scripts/build makes it)"; exit 1; }

# The package paths of the description with the files they are read from, "path<TAB>source"
# a line in byte order: each [file]'s path, and each file below a [folder]'s source under that
# folder's path. A section's path must come before its source.
package_paths() {
  local description="$1" kind value path="" dir
  dir="$(cd "$(dirname "$description")" && pwd)"
  while IFS=$'\t' read -r kind value; do
    case "$kind" in
      path) path="$value" ;;
      file) printf '%s\t%s\n' "$path" "$dir/$value" ;;
      folder)
        (cd "$dir/$value" && find . -type f) | while IFS= read -r file; do
          file="${file#./}"
          printf '%s%s\t%s\n' "${path:+$path\\}" "${file//\//\\}" "$dir/$value/$file"
        done ;;
    esac
  done < <(awk '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { section = $0; gsub(/[ \t]/, "", section); next }
    /^[ \t]*[#;]/ || !/=/ { next }
    {
      key = $0; sub(/=.*/, "", key); gsub(/[ \t]/, "", key)
      value = $0; sub(/^[^=]*=[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
      if ((section == "[file]" || section == "[folder]") && key == "path") print "path\t" value
      if (section == "[file]" && key == "source") print "file\t" value
      if (section == "[folder]" && key == "source") print "folder\t" value
    }' "$description") | LC_ALL=C sort
}

if [ "$name" != plain ]; then
  "$tool" build "$here/names.pkg" -o "$work/names.exe" --runtime "$runtime" >/dev/null || fail "trovesmith build names.pkg"
  cp "$here/names.pkg" "$work/names.pkg"
  package_paths "$here/names.pkg" >"$work/names.sources"
  cut -f1 "$work/names.sources" >"$work/names.paths"
fi

TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$driver" "$name" "$runtime" "$work" || status=1

unix_path() { printf '%s/drive_c%s' "$prefix" "$(sed 's/^[A-Za-z]://; s/\\/\//g' <<<"$1")"; }

# The names on disk, as bytes, against the expected UTF-8 names.
# The driver writes both lists once the run has ended, also when it then finds a fault in
# the run: the names on disk and in the links tell where it lies.
if [ -f "$work/$name.files" ]; then
  dest="$(head -n1 "$work/$name.files")"
  expected="$(tail -n +2 "$work/$name.files" | LC_ALL=C sort)"
  found="$(cd "$(unix_path "$dest")" 2>/dev/null && find . -type f | sed 's#^\./##; s#/#\\#g' | LC_ALL=C sort)"
  if [ "$found" != "$expected" ]; then
    fail "the names below $dest differ from the expected ones (< expected, > on disk):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$found") | grep '^[<>]'
  else
    echo "names on disk: the $(wc -l <<<"$expected") files below $dest as expected"
  fi
  if [ -f "$work/names.sources" ]; then
    while IFS=$'\t' read -r path source; do
      file="$(unix_path "$dest\\$path")"
      [ ! -f "$file" ] || cmp -s "$file" "$source" || fail "$dest\\$path does not hold the bytes of $source"
    done <"$work/names.sources"
  fi
fi

# The links, read back with lnkinfo; the target's ANSI string is read in the prefix's code page.
if [ -f "$work/$name.links" ]; then
  field() { lnkinfo -c "windows-$page" "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: \{0,1\}//p" | head -n1; }
  while IFS='|' read -r link target folder; do
    unix="$(unix_path "$link")"
    if [ ! -f "$unix" ]; then fail "no link file $unix"; continue; fi
    got_target="$(field "$unix" 'Local path')"
    got_folder="$(field "$unix" 'Working directory')"
    [ "$got_target" = "$target" ] || fail "$link points at '$got_target', expected '$target'"
    # lnkinfo 20181227 decodes a UTF-16 surrogate pair wrongly (U+1F600 comes back as U+1F201),
    # so a folder beyond the Basic Multilingual Plane is compared as the link's UTF-16 bytes only.
    if LC_ALL=C.UTF-8 grep -qP '[^\x{0}-\x{FFFF}]' <<<"$folder"; then
      python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
        "$unix" "$folder" || fail "$link does not hold the working folder '$folder' as UTF-16"
    else
      [ "$got_folder" = "$folder" ] || fail "$link starts in '$got_folder', expected '$folder'"
    fi
    echo "link $link -> $got_target (in $got_folder)"
  done <"$work/$name.links"
fi
[ $status -eq 0 ] && rm -rf "$prefix"
exit $status
