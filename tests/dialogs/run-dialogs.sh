#!/bin/bash
# Runs one dialog_driver scenario on dialog_host under Wine on a virtual display of our own,
# and answers the driver's screenshot requests with ImageMagick's import of the whole screen.
# Usage: run-dialogs.sh DRIVER.exe SCENARIO HOST.exe SHOTS_DIR [WIDTHxHEIGHT]
# (the screen, 1280x800 unless given; TS_WINE_DPI gives the dpi, see scripts/wine-run)
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
driver="$1" scenario="$2" host="$3" shots="$4" screen="${5:-1280x800}"
rm -rf "$shots" && mkdir -p "$shots"
# Xvfb picks a free display itself and tells its number once it takes connections: scenarios
# run side by side never share a screen.
Xvfb -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp >"$shots/.display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$shots/.display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$shots/.display")"
"$root/scripts/wine-run" "$driver" "$scenario" "$host" "Z:$shots" &
run=$!
while kill -0 $run 2>/dev/null; do
  for request in "$shots"/*.request; do
    [ -e "$request" ] || continue
    name="$(basename "$request" .request)"
    import -window root "$shots/$name.png"
    rm -f "$request"
    touch "$shots/$name.done"
  done
  sleep 0.1
done
wait $run
status=$?
rm -f "$shots"/*.done "$shots/.display"
exit $status
