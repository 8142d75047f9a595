#!/bin/bash
# Runs a command on a virtual display of its own of the given size, for scenarios that depend
# on the screen (the dpi comes from TS_WINE_DPI, see scripts/wine-run).
# Usage: run-on-screen.sh WIDTHxHEIGHT COMMAND...
set -uo pipefail
screen="$1"
shift
display_file="$(mktemp)"
Xvfb -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp >"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"
"$@"
