#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time: the frame
# decoder, and the server's request handling (two connections of one zone fed the
# input's bytes). Usage: scripts/fuzz.sh [SECONDS]   (default 60, per target).
# Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHANVEL_FUZZ=ON -DHANVEL_BUILD_TESTS=OFF -DHANVEL_BUILD_BENCH=OFF \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build_dir" --target wire_frame_fuzz server_request_fuzz
frames="$build_dir/fuzz-corpus"
requests="$build_dir/fuzz-corpus-server"
mkdir -p "$frames" "$requests"
# Seeds: well-formed traffic, so the fuzzers start from what clients really send. The
# frame decoder's inputs start with a chunk byte; the server's with a chunk byte and
# a byte that says how often the input switches between its two connections.
python3 - "$frames" "$requests" <<'PY'
import struct, sys, os
def utf(s): s = s.encode(); return struct.pack('>H', len(s)) + s
def obj(entries):
    b = struct.pack('>H', len(entries))
    for k, t, v in entries: b += bytes([len(k)]) + k.encode() + bytes([t]) + v
    return b
def frame(kind, body): p = bytes([kind]) + body; return struct.pack('>I', len(p)) + p
short = lambda v: struct.pack('>h', v)
i32 = lambda v: struct.pack('>i', v)
params = obj([('pwd', 5, utf('secret-0123456789')), ('vi', 3, i32(1)),
              ('zl', 7, struct.pack('>H', 2) + utf('1#NR1#a#b#100#50#N#T#N') + utf('')),
              ('gre', 6, struct.pack('>Hiii', 3, 1, 2, 3)), ('con', 4, struct.pack('>q', 1000)),
              ('b', 1, b'\x01'), ('s', 2, short(-2))])
login = frame(1, obj([('v', 2, short(1)), ('u', 5, utf('guest')), ('pw', 5, utf('1')),
                      ('z', 5, utf('Hanvel')), ('p', 8, obj([('pwd', 5, utf('secret-0123456789'))]))]))
seeds = {
    'login': frame(1, obj([('u', 5, utf('guest')), ('pw', 5, utf('1')), ('z', 5, utf('Hanvel')), ('p', 8, params)])),
    'move': frame(3, obj([('c', 5, utf('game.mc')), ('r', 3, i32(7)), ('p', 8, params)])),
    'keepalive': frame(50, obj([])) * 3,
}
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name), 'wb').write(b'\x07' + data)
room = frame(4, obj([('n', 5, utf('NR1_1')), ('g', 5, utf('NR1')), ('mu', 2, short(2)),
                     ('xi', 5, utf('HanvelKordo')), ('rp', 8, obj([('base', 3, i32(50))]))]))
quick = frame(6, obj([('ex', 5, utf('$gameStarted == false and $isPrivate == false')),
                      ('gs', 7, struct.pack('>H', 1) + utf('NR1'))]))
server_seeds = {
    'two-logins': login + login,
    'room-and-quick-join': login + room + login + quick,
    'zone-requests': login + frame(3, obj([('c', 5, utf('gm'))])) + frame(3, obj([('c', 5, utf('ctz'))])),
    'invite-and-message': login + login + frame(9, obj([('uns', 7, struct.pack('>H', 1) + utf('100001')),
                                                        ('s', 2, short(30))]))
                          + frame(11, obj([('t', 5, utf('hi')), ('to', 3, i32(1))])),
    'match-start': login + room + login + quick + frame(3, obj([('c', 5, utf('init.i')), ('r', 3, i32(1)),
                                                                 ('p', 8, obj([]))])) * 2,
    'resume-and-logout': login + frame(12, obj([('u', 5, utf('100001')), ('rt', 5, utf('00'))])) + frame(2, obj([])),
}
for name, data in server_seeds.items():
    # One chunk per frame-ish and a switch every two chunks.
    open(os.path.join(sys.argv[2], name), 'wb').write(b'\x3f\x01' + data)
PY
"$build_dir/bin/wire_frame_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -print_final_stats=1 "$frames"
"$build_dir/bin/server_request_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 "$requests"
