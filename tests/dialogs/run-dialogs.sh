#!/bin/bash
# Runs dialog_driver on dialog_host under Wine on a virtual display of our own, and answers
# the driver's screenshot requests with ImageMagick's import of the whole screen.
# Usage: run-dialogs.sh DRIVER.exe HOST.exe SHOTS_DIR
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
driver="$1" host="$2" shots="$3"
rm -rf "$shots" && mkdir -p "$shots"
for n in $(seq 140 180); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=":$n"
sleep 1
"$root/scripts/wine-run" "$driver" "$host" "Z:$shots" &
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
rm -f "$shots"/*.done
exit $status
