#!/bin/bash
# The Windows tool on UTF-8 names under Wine: a description in a Cyrillic folder, naming a CJK
# source file and a Greek source folder, builds a marked package; the tool lists its sections
# as the names in UTF-8, extracts a section to a file with a CJK name and verifies the package
# clean; a description saved in Windows-1252 is refused with its line and bytes.
# Usage: run-utf8-names.sh TROVESMITH.exe RUNTIME.exe OUTDIR
set -uo pipefail
tool="$1" runtime="$2" outdir="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$outdir/utf8-names"
rm -rf "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }
# Wine takes the Unix file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
export TS_KEEP_PREFIX="$work/prefix"
win() { echo "Z:$(realpath -m "$1" | sed 's#/#\\#g')"; }
trovesmith() { "$root/scripts/wine-run" "$tool" "$@"; }

folder="$work/описание"  # Cyrillic
mkdir -p "$folder/ελληνικά"
printf 'CJK source' >"$folder/日本語.txt"
printf 'Greek folder' >"$folder/ελληνικά/αβγ.txt"
printf '\xEF\xBB\xBF[package]\ntitle = Καλώς ήρθατε\n[file]\npath = документы\\日本語.txt\nsource = 日本語.txt\n[folder]\npath = Ελλάδα\nsource = ελληνικά\nsolid = no\n' \
  >"$folder/пакет.pkg"

out="$(trovesmith build "$(win "$folder/пакет.pkg")" -o "$(win "$work/пакет.exe")" --runtime "$(win "$runtime")" 2>&1)" ||
  fail "build: $out"
[ -f "$work/пакет.exe" ] || fail "no package named пакет.exe"
sections="$(trovesmith sections "$(win "$work/пакет.exe")")"
expected="$(printf '4\nUTF8.PAK\nINFO.PAK\n<root>\\Ελλάδα\\αβγ.txt\n<root>\\документы\\日本語.txt')"
[ "$sections" = "$expected" ] || fail "sections: $sections"
trovesmith section "$(win "$work/пакет.exe")" "<root>\\документы\\日本語.txt" "$(win "$work/節.bin")" ||
  fail "section by its UTF-8 name"
[ -s "$work/節.bin" ] || fail "no section written to 節.bin"
verdict="$(trovesmith verify "$(win "$work/пакет.exe")" 2>&1)" || fail "verify: $verdict"
[ "$verdict" = "unsigned" ] || fail "verify said: $verdict"

printf '[package]\ntitle = R\xE9sum\xE9\n' >"$work/cp1252.pkg"
refusal="$(trovesmith build "$(win "$work/cp1252.pkg")" -o "$(win "$work/x.exe")" --runtime "$(win "$runtime")" 2>&1)" &&
  fail "a Windows-1252 description was built"
grep -qF 'cp1252.pkg:2: not UTF-8 text: \xE9 begins a 3-byte sequence that is cut short' <<<"$refusal" ||
  fail "refusal: $refusal"
[ ! -e "$work/x.exe" ] || fail "x.exe written"

echo "$sections"
[ $status -eq 0 ] && echo "PASS utf8 names"
exit $status
