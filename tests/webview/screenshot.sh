#!/bin/bash
# Shows the demo document in the web view under Wine on a private X display and saves a
# screenshot of it. Usage: screenshot.sh SHOW-EXE DOCUMENT OUTPUT.png
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
show="$1" document="$2" output="$3"
work="$(mktemp -d /tmp/ts-webview.XXXXXX)"
display=""
for n in $(seq 60 90); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

winpath() { echo "Z:$1" | tr / '\\'; }
"$root/scripts/wine-run" "$show" "$(winpath "$document")" "$(winpath "$work/ready")" "$(winpath "$work/done")" &
runner=$!
for _ in $(seq 600); do [ -e "$work/ready" ] && break; kill -0 $runner 2>/dev/null || break; sleep 0.1; done
if [ ! -e "$work/ready" ]; then
  echo "the view did not come up"
  wait $runner
  exit 1
fi
sleep 0.5
import -window root "$output"
touch "$work/done"
wait $runner
rc=$?
# A screenshot of one colour means nothing was drawn.
colours=$(convert "$output" -format '%k' info:)
echo "screenshot: $output ($colours colours)"
[ "$rc" = 0 ] && [ "$colours" -gt 10 ]
