#!/bin/bash
# Builds the packages of this folder with trovesmith.exe under Wine, reads the face package
# back with wrestool and through the Windows API, signs a package with a throw-away
# certificate, checks it with osslsigncode and trovesmith verify, and extracts it end to end.
# Usage: run-publisher.sh TSPUBLISHER.exe TROVESMITH.exe RUNTIME.exe OUTDIR
set -uo pipefail
driver="$1" tool="$2" runtime="$3" outdir="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$outdir/publisher"
rm -rf "$work"
mkdir -p "$work"
cp -r "$here/face.pkg" "$here/signed.pkg" "$here/files" "$work/"
status=0
fail() { echo "FAIL: $*"; status=1; }
win() { echo "Z:$(realpath -m "$1" | sed 's#/#\\#g')"; }
trovesmith() { "$root/scripts/wine-run" "$tool" "$@"; }

# A red 32-pixel and a blue 16-pixel picture, so that each size is told apart.
convert -size 32x32 xc:red \( -size 16x16 xc:blue \) "$work/face.ico" || fail "convert made no icon"

# The face package: icon, version information and administrator rights.
out="$(trovesmith build "$(win "$work/face.pkg")" -o "$(win "$work/face.exe")" --runtime "$(win "$runtime")")" ||
  fail "build face.pkg"
echo "$out"
listing="$(wrestool -l "$work/face.exe")"
for expected in "--type=14 --name='MAINICON' --language=1033" "--type=16 --name=1 --language=1033" \
  "--type=24 --name=1 --language=1033" "--type=2 --name='GLYPH_OK'" "--type=10 --name='BANNER'"; do
  grep -qF -- "$expected" <<<"$listing" || fail "wrestool lists no $expected"
done
wrestool -x -t 14 "$work/face.exe" >"$work/group.ico"
cmp -n "$(stat -c %s "$work/face.ico")" "$work/group.ico" "$work/face.ico" || fail "the icon group is not face.ico"
manifest="$(wrestool -x --raw -t 24 "$work/face.exe")"
grep -q 'requestedExecutionLevel level="requireAdministrator"' <<<"$manifest" || fail "manifest: $manifest"
grep -q 'name="Trovesmith.SelfExtractor"' <<<"$manifest" || fail "the manifest lost the runtime's identity"
version="$(wrestool -x --raw -t 16 "$work/face.exe" | strings -el | tr '\n' '|')"
for expected in "ProductName|Face Product|" "CompanyName|Face Company Ltd|" "ProductVersion|3.1.4.1|" \
  "LegalCopyright|(c) 2026 Face Company|" "FileDescription|The face package|"; do
  grep -qF -- "$expected" <<<"$version" || fail "version resource has no $expected: $version"
done
# The base relocations moved up behind the grown resources; every entry must be as it was.
relocations() { x86_64-w64-mingw32-objdump -p "$1" | sed -n '/PE File Base Relocations/,/Resource Directory/p'; }
cmp -s <(relocations "$runtime") <(relocations "$work/face.exe") || fail "the base relocations changed"
[ "$(relocations "$runtime" | grep -c 'reloc ')" -gt 100 ] || fail "objdump lists no relocations of the runtime"
"$root/scripts/wine-run" "$driver" face_readback "$work/face.exe" "$work" || fail "face_readback"

# A package signed after building: osslsigncode accepts it, verify finds it covered, it extracts.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Trovesmith test publisher" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || fail "openssl made no certificate"
trovesmith build "$(win "$work/signed.pkg")" -o "$(win "$work/plain.exe")" --runtime "$(win "$runtime")" >/dev/null ||
  fail "build signed.pkg"
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Signed package" -in "$work/plain.exe" \
  -out "$work/signed.exe" >/dev/null || fail "osslsigncode sign"
check="$(osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" 2>&1)"
grep -q "Signature verification: ok" <<<"$check" || fail "osslsigncode verify: $check"
echo "$check" | grep -E "Number of signers|Signature verification"
verdict="$(trovesmith verify "$(win "$work/signed.exe")")" || fail "trovesmith verify signed.exe: $verdict"
[ "$verdict" = "signed: the signature covers every section" ] || fail "verify said: $verdict"
echo "verify signed.exe: $verdict"
[ "$(trovesmith verify "$(win "$work/plain.exe")")" = "unsigned" ] || fail "plain.exe is not reported unsigned"
"$root/scripts/wine-run" "$driver" signed_extract "$work/signed.exe" "$work" || fail "signed_extract"

# A signed runtime: the build warns, and the package does not pretend to be signed.
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$runtime" -out "$work/signed-runtime.exe" \
  >/dev/null || fail "osslsigncode sign of the runtime"
warning="$(trovesmith build "$(win "$work/signed.pkg")" -o "$(win "$work/from-signed.exe")" \
  --runtime "$(win "$work/signed-runtime.exe")" 2>&1 >/dev/null)" || fail "build with a signed runtime"
grep -q "is signed; building changes the program" <<<"$warning" || fail "no warning about the signed runtime: $warning"
[ "$(trovesmith verify "$(win "$work/from-signed.exe")")" = "unsigned" ] || fail "from-signed.exe is not unsigned"

[ $status -eq 0 ] && echo "PASS publisher"
exit $status
