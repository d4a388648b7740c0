#!/usr/bin/env bash
# Builds the frame-decoder fuzz target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60). Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHANVEL_FUZZ=ON -DHANVEL_BUILD_TESTS=OFF -DHANVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target wire_frame_fuzz
corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"
# Seeds: a few well-formed frames (chunk byte first), so the fuzzer starts from real traffic.
python3 - "$corpus" <<'PY'
import struct, sys, os
def utf(s): s = s.encode(); return struct.pack('>H', len(s)) + s
def obj(entries):
    b = struct.pack('>H', len(entries))
    for k, t, v in entries: b += bytes([len(k)]) + k.encode() + bytes([t]) + v
    return b
def frame(kind, body): p = bytes([kind]) + body; return struct.pack('>I', len(p)) + p
params = obj([('pwd', 5, utf('secret-0123456789')), ('vi', 3, struct.pack('>i', 1)),
              ('zl', 7, struct.pack('>H', 2) + utf('1#NR1#a#b#100#50#N#T#N') + utf('')),
              ('gre', 6, struct.pack('>Hiii', 3, 1, 2, 3)), ('con', 4, struct.pack('>q', 1000)),
              ('b', 1, b'\x01'), ('s', 2, struct.pack('>h', -2))])
seeds = {
    'login': frame(1, obj([('u', 5, utf('guest')), ('pw', 5, utf('1')), ('z', 5, utf('Hanvel')), ('p', 8, params)])),
    'move': frame(3, obj([('c', 5, utf('game.mc')), ('r', 3, struct.pack('>i', 7)), ('p', 8, params)])),
    'keepalive': frame(50, obj([])) * 3,
}
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name), 'wb').write(b'\x07' + data)
PY
"$build_dir/bin/wire_frame_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -print_final_stats=1 "$corpus"
