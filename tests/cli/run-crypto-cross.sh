#!/bin/bash
# Encrypted packages between the two builders: the Windows tool (the system's CNG, under Wine)
# and the native tool (OpenSSL) build the same description; each tool finds the other's package
# clean and decrypts every file of it with the passwords, names a password missing from a
# passwords file, and finds a flipped byte of an encrypted file.
# Usage: run-crypto-cross.sh TROVESMITH.exe RUNTIME.exe OUTDIR
set -uo pipefail
tool="$1" runtime="$2" outdir="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
native="$root/build/native/builder/cli/trovesmith"
work="$outdir/crypto-cross"
rm -rf "$work"
mkdir -p "$work/files"
status=0
fail() { echo "FAIL: $*"; status=1; }
export LC_ALL=C.UTF-8
export TS_KEEP_PREFIX="$work/prefix"
win() { echo "Z:$(realpath -m "$1" | sed 's#/#\\#g')"; }
windows() { "$root/scripts/wine-run" "$tool" "$@"; }
[ -x "$native" ] || { echo "FAIL: no native tool at $native (scripts/build makes it)"; exit 1; }

head -c 300000 /dev/urandom | base64 >"$work/files/big.txt"
printf 'small one' >"$work/files/small.txt"
printf 'plain one' >"$work/files/plain.txt"
cat >"$work/p.pkg" <<'PKG'
[file]
path = docs\big.txt
source = files/big.txt
password = Großes Geheimnis
[file]
path = small.txt
source = files/small.txt
password = клюква 42
[file]
path = plain.txt
source = files/plain.txt
PKG
printf 'clearly wrong\r\nGroßes Geheimnis\r\nклюква 42\r\n' >"$work/all.txt"
printf 'Großes Geheimnis\r\n' >"$work/some.txt"

out="$(windows build "$(win "$work/p.pkg")" -o "$(win "$work/windows.exe")" --runtime "$(win "$runtime")" 2>&1)" ||
  fail "Windows build: $out"
out="$("$native" build "$work/p.pkg" -o "$work/native.exe" --runtime "$runtime" 2>&1)" || fail "native build: $out"

expected="$(printf 'encrypted: 2 files, 2 of them decrypted and whole\nunsigned')"
verdict="$("$native" verify "$work/windows.exe" --passwords "$work/all.txt" 2>&1)"
[ "$verdict" = "$expected" ] || fail "native verify of the Windows package: $verdict"
verdict="$(windows verify "$(win "$work/native.exe")" --passwords "$(win "$work/all.txt")" 2>&1 | tr -d '\r')"
[ "$verdict" = "$expected" ] || fail "Windows verify of the native package: $verdict"
verdict="$(windows verify "$(win "$work/windows.exe")" --passwords "$(win "$work/some.txt")" 2>&1 | tr -d '\r')"
grep -qF 'no line of the passwords file is the password of "<root>\small.txt"' <<<"$verdict" ||
  fail "a missing password: $verdict"

# A byte in the middle of big.txt's encrypted data: the digest and the chunk's tag find it.
python3 - "$work/native.exe" "$work/flipped.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.index(b'big.txt', data.index('SO!#<root>\\docs\\big.txt'.encode()) + 30) + 7 + 200000
data[at] ^= 0x20
open(sys.argv[2], 'wb').write(data)
PY
verdict="$(windows verify "$(win "$work/flipped.exe")" --passwords "$(win "$work/all.txt")" 2>&1 | tr -d '\r')"
grep -qF '"<root>\docs\big.txt": EDamagedMember: Encrypted data do not authenticate' <<<"$verdict" ||
  fail "a flipped byte: $verdict"

[ $status -eq 0 ] && echo "PASS crypto cross"
exit $status
