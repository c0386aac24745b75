#!/usr/bin/env bash
# Installs, builds and starts ORVEXA on its embedded defaults: a demo database
# and the card loader simulator standing in for the device on COM1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
bash scripts/build.sh
bin="$PWD/build/bin"

[ -f "$bin/orvexa.mdb" ] || "$bin/orvexa-db" demo "$bin/orvexa.mdb"

# The simulator links its pseudo-terminal as build/bin/ports/com1 and keeps
# its card in a file beside it; --trace prints every frame on this terminal.
"$bin/orvexa-loader-sim" --dir "$bin" --port 1 --trace &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$bin/ports/com1" ] && break; sleep 0.1; done

echo "Card on the simulated loader:"
"$bin/orvexa-card" --port 1 read || true

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session (DISPLAY is not set): the program's window cannot be shown here."
  exit 0
fi
echo "Log in as operator \"Demo\" with the password \"demo\"."
"$bin/orvexa"
