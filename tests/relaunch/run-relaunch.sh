#!/bin/bash
# Runs the relaunch scenarios under Wine in a prefix of their own. Drive E: is a CD-ROM
# drive over a folder that a read-only bind mount (in a private mount namespace, so nothing
# outside this run sees it) makes unwritable: Wine then cannot clear the file's read-only
# bit. A drive merely typed as CD-ROM is not enough, since Wine changes the attribute of a
# writable folder's file all the same.
# Usage: run-relaunch.sh DRIVER.exe SCENARIO RUNTIME.exe WORK_DIR
# Exit code: the driver's (0 passed, 1 failed, 77 skipped).
set -uo pipefail
driver="$1"
scenario="$2"
runtime="$3"
work="$4"
root="$(cd "$(dirname "$0")/../.." && pwd)"

if [ "${TS_RELAUNCH_INSIDE:-}" != 1 ]; then
  rm -rf "$work"
  mkdir -p "$work/medium/pack"
  cp -a "$root/.cache/wine-template" "$work/prefix"
  cp "$runtime" "$work/medium/pack/setup.exe"
  chmod 0444 "$work/medium/pack/setup.exe"
  ln -s "$work/medium" "$work/prefix/dosdevices/e:"
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
  wine reg add 'HKLM\Software\Wine\Drives' /v 'e:' /t REG_SZ /d cdrom /f >/dev/null
  wineserver -w
  # Root can make a private mount namespace directly; others through a user namespace.
  for unshare_options in "-m" "-r -m"; do
    if unshare $unshare_options --propagation private true 2>/dev/null; then
      TS_RELAUNCH_INSIDE=1 unshare $unshare_options --propagation private "$0" "$driver" "$scenario" "$runtime" "$work"
      exit $?
    fi
  done
  echo "note: no private mount namespace here; the relocation scenario is skipped"
  rm -f "$work/medium/pack/setup.exe"
  TS_RELAUNCH_INSIDE=1 "$0" "$driver" "$scenario" "$runtime" "$work"
  exit $?
fi

if [ -f "$work/medium/pack/setup.exe" ]; then
  if ! { mount --bind "$work/medium" "$work/medium" && mount -o remount,bind,ro "$work/medium"; } 2>/dev/null; then
    echo "note: cannot mount the medium read-only; the relocation scenario is skipped"
    rm -f "$work/medium/pack/setup.exe"
  fi
fi

if [ -z "${DISPLAY:-}" ]; then
  display=(xvfb-run -a -s "-screen 0 1280x800x24")
else
  display=()
fi
wineserver -p
"${display[@]}" wine "$driver" "$scenario" "Z:$(realpath "$runtime" | tr / '\\')" "Z:$(realpath "$work")" | tr -d '\r'
status=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
case $status in 0 | 77) exit $status ;; *) exit 1 ;; esac
