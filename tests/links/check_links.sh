#!/bin/bash
# Writes the links of a shortcut list under Wine with the real shortcut component and reads
# them back from the prefix with lnkinfo.
# Usage: check_links.sh LINK_WRITER.exe PREFIX_DIR
set -uo pipefail
writer="$1"
prefix="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"

rm -rf "$prefix"
cp -a "$root/.cache/wine-template" "$prefix"
# The template links the user's Desktop to the Unix home; links must stay in the prefix.
for desktop in "$prefix"/drive_c/users/*/Desktop; do
  if [ -L "$desktop" ]; then rm "$desktop" && mkdir "$desktop"; fi
done
mkdir -p "$prefix/drive_c/Out/bin"
: > "$prefix/drive_c/Out/bin/tool.exe"
: > "$prefix/drive_c/Out/readme.txt"

# Four lines a record, CR LF; the last five records try to leave the shell folders.
records=(
  '<root>\bin\tool.exe' 'Desktop and Start Menu Programs' 'Acme\Extra' 'Tool'
  '<ROOT>\readme.txt' 'start menu programs' '' 'Readme'
  '<root>\old.exe' 'Desktop' 'Acme' 'Again'
  '<root>\bin\new.exe' 'User Desktop' 'Acme' 'Again'
  '<root>\bin\tool.exe' 'Start Menu' 'Acme' 'Nowhere'
  '<root>\bin\tool.exe' 'Desktop Start Menu Programs' '..\..\..\Escaped' 'Evil1'
  '<root>\bin\tool.exe' 'Desktop' '' '..\Evil2'
  '<root>\bin\tool.exe' 'Start Menu Programs' 'C:\Evil3' 'Evil3'
  '<root>\bin\tool.exe' 'Start Menu Programs' '\Evil4' 'Evil4'
  '<root>\bin\tool.exe' 'Desktop' '' '../Evil5'
)
printf '%s\r\n' "${records[@]}" > "$prefix/drive_c/shortcuts.txt"

output="$(TS_KEEP_PREFIX="$prefix" "$root/scripts/wine-run" "$writer" 'C:\shortcuts.txt' 'C:\Out' | tr -d '\r')"
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: link_writer exited with $status"
  exit 1
fi

# C:\users\x\Desktop -> $prefix/drive_c/users/x/Desktop
unix_path() { local p="${1#C:}"; echo "$prefix/drive_c${p//\\//}"; }
desktop="$(unix_path "$(sed -n 's/^desktop=//p' <<<"$output")")"
programs="$(unix_path "$(sed -n 's/^programs=//p' <<<"$output")")"
startmenu="$(unix_path "$(sed -n 's/^startmenu=//p' <<<"$output")")"

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

field() { lnkinfo "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: \{0,1\}//p" | head -n1; }

# link file, target, working folder [, arguments, show command]
check_link() {
  local file="$1" target="$2" folder="$3" arguments="${4:-}" expected_show="${5:-1}"
  checks=$((checks + 1))
  if [ ! -f "$file" ]; then fail "missing link $file"; return; fi
  [ "$(field "$file" 'Local path')" = "$target" ] || fail "$file: target '$(field "$file" 'Local path')', expected '$target'"
  [ "$(field "$file" 'Working directory')" = "$folder" ] || fail "$file: working folder '$(field "$file" 'Working directory')', expected '$folder'"
  [ "$(field "$file" 'Command line arguments')" = "$arguments" ] || fail "$file: arguments '$(field "$file" 'Command line arguments')', expected '$arguments'"
  # lnkinfo prints 0 for this field whatever is stored; the header keeps it at byte 60.
  local show
  show="$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')"
  [ "$show" = "$expected_show" ] || fail "$file: show command $show, expected $expected_show"
}

check_link "$desktop/Tool.lnk" 'C:\Out\bin\tool.exe' 'C:\Out\bin\'
check_link "$programs/Acme/Extra/Tool.lnk" 'C:\Out\bin\tool.exe' 'C:\Out\bin\'
check_link "$programs/Readme.lnk" 'C:\Out\readme.txt' 'C:\Out\'
# The second "Again" replaced the first, and went straight onto the desktop despite its group.
check_link "$desktop/Again.lnk" 'C:\Out\bin\new.exe' 'C:\Out\bin\'
# Straight from the component: a "\" subfolder is none; arguments and a maximized window (3).
check_link "$startmenu/Component.lnk" 'C:\Out\bin\tool.exe' 'C:\Out' '/x "y z"' 3

# Exactly these links and nothing else anywhere in the prefix.
expected="$(printf '%s\n' "$desktop/Again.lnk" "$desktop/Tool.lnk" "$programs/Acme/Extra/Tool.lnk" \
  "$programs/Readme.lnk" "$startmenu/Component.lnk" | sort)"
found="$(find "$prefix" -name '*.lnk' | sort)"
checks=$((checks + 1))
if [ "$found" != "$expected" ]; then
  fail "links written differ from the expected ones:"
  diff <(echo "$expected") <(echo "$found")
fi
checks=$((checks + 1))
stray="$(find "$prefix" \( -iname 'Evil*' -o -iname 'Escaped' -o -iname 'Nowhere*' \) -print)"
[ -z "$stray" ] || fail "hostile records left: $stray"

echo "$checks checks, $failures failed"
[ $failures -eq 0 ]
