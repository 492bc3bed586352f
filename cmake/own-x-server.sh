#!/usr/bin/env bash
# Runs a command on an X server (Xvfb) of its own and stops the server afterwards:
#   own-x-server.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]
# The server picks a free display itself and names it (-displayfd), so tests started at the
# same moment never pick one display and fight over it, as a search for a free lock file can.
set -euo pipefail
screen="1280x1024x24"
if [ "${1:-}" = "--screen" ]; then
    screen="$2"
    shift 2
fi
dir="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
display=""
if ! read -r -t 60 display <"$dir/display" || [ -z "$display" ]; then
    echo "own-x-server.sh: the X server did not start" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
