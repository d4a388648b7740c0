#!/usr/bin/env bash
# Sets up, builds and runs the game: a local hanvel-server on port 9933 (database in
# build/run/) and the hanvel client logged in to it. With a display the window opens
# (local play with the mouse; close the window to stop). Without one, the client plays
# scripts/demo.txt headless, prints its final state and writes screenshots to build/demo/.
# Extra arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

mkdir -p build/run build/demo
build/bin/hanvel-server --port 9933 --db build/run/hanvel.db >build/run/server.out 2>build/run/server.log &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^listening' build/run/server.out 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat build/run/server.log >&2; exit 1; }
  sleep 0.1
done

client=(build/bin/hanvel --data-dir build/run/client --server 127.0.0.1:9933)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "${client[@]}" "$@"
else
  echo "No display: playing scripts/demo.txt headless (screenshots in build/demo/)." >&2
  "${client[@]}" --headless --seed 1 --variant standard --script scripts/demo.txt "$@"
fi
