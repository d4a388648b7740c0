#!/usr/bin/env bash
# Server benchmarks on loopback, bounded in count and time. The server runs on the
# cores in SERVER_CPUS (default "0,1": two cores), the load generator on LOADGEN_CPUS
# (default "2-5"), so the generator does not take the server's cores.
# Usage: bench/server_bench.sh [idle|throughput|latency|matches|held|all]   (default all)
# Prints one JSON report per scenario; the server's memory comes from /proc.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${BIN_DIR:-$here/../build/bin}"
server_cpus="${SERVER_CPUS:-0,1}"
loadgen_cpus="${LOADGEN_CPUS:-2-5}"
what="${1:-all}"
work="$(mktemp -d /tmp/hanvel-bench-XXXXXX)"
server_pid=""
priority="${BENCH_PRIORITY_CMD:-}"

stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}
trap 'stop_server; rm -rf "$work"' EXIT

# start_server THREADS: a fresh database each time, port read from its first line.
start_server() {
  rm -f "$work"/db*
  $priority taskset -c "$server_cpus" "$bin/hanvel-server" --port 0 --http-port 0 --db "$work/db" --threads "$1" \
    --config "$here/server-bench.json" --log-level warn >"$work/out" 2>"$work/err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/listening/ {print $2}' "$work/out")
}

# CPU seconds the server has used so far (user + system).
server_cpu() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$server_pid/stat"; }

# with_cpu NAME: adds the scenario name and the server's CPU share during the run to a report.
with_cpu() {
  python3 -c "
import json, sys
r = json.load(sys.stdin)
r['scenario'] = sys.argv[1]
used = float(sys.argv[3]) - float(sys.argv[2])
r['server_cpu_share'] = round(used / (r.get('seconds', 1) + r.get('warmup', 0) + 0.5), 2)
if r.get('validated_moves'):  # matches: the server's CPU per move, set-up included
    r['server_cpu_us_per_move'] = round(used * 1e6 / r['validated_moves'], 1)
print(json.dumps(r))" "$1" "$cpu0" "$(server_cpu)"
}

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }

loadgen() { timeout 200 $priority taskset -c "$loadgen_cpus" "$bin/hanvel-loadgen" --port "$port" "$@"; }

if [[ $what == idle || $what == all ]]; then
  start_server 1
  before=$(rss_kib)
  loadgen --clients 10000 --idle --hold 3 --threads 4 >"$work/idle.json" &
  lg=$!
  # Sample the server's memory while the connections are held.
  sleep 1
  for _ in $(seq 120); do
    [ "$(ls /proc/$server_pid/fd | wc -l)" -ge 10000 ] && break
    sleep 0.5
  done
  sleep 1.5
  during=$(rss_kib)
  wait $lg || true
  python3 - "$work/idle.json" "$before" "$during" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); before, during = int(sys.argv[2]), int(sys.argv[3])
held = r.get("connections_held", 0)
r["scenario"] = "idle 10000"
r["server_rss_kib_before"], r["server_rss_kib_held"] = before, during
r["server_user_bytes_per_connection"] = round((during - before) * 1024 / held) if held else None
print(json.dumps(r))
PY
  stop_server
fi

if [[ $what == throughput || $what == all ]]; then
  for threads in 1 2; do
    start_server "$threads"
    cpu0=$(server_cpu)
    loadgen --clients "${TP_CLIENTS:-400}" --window 8 --duration 5 --warmup 1 --threads "${LG_THREADS:-4}" \
      >"$work/tp.json"
    with_cpu "throughput, server threads $threads" <"$work/tp.json"
    stop_server
  done
fi

if [[ $what == latency || $what == all ]]; then
  for rate in 5000 20000; do
    start_server "${LAT_THREADS:-1}"
    cpu0=$(server_cpu)
    loadgen --clients 2000 --rate "$rate" --duration 10 --warmup 2 --threads "${LG_THREADS:-2}" >"$work/lat.json"
    with_cpu "latency, 2000 connections, $rate moves/s, server threads ${LAT_THREADS:-1}" <"$work/lat.json"
    stop_server
  done
fi

# Validated matches against the relay-only baseline of the same traffic, on one and two
# server threads: each pass runs both modes back to back against the same server.
if [[ $what == matches || $what == all ]]; then
  for threads in 1 2; do
    start_server "$threads"
    for pass in $(seq "${PASSES:-3}"); do
      for mode in relay validated; do
        extra=""; [ $mode = relay ] && extra="--relay-only"
        cpu0=$(server_cpu)
        loadgen --matches "${MATCHES:-200}" --duration "${MATCH_SECONDS:-8}" --warmup 1 --threads "${LG_THREADS:-4}" \
          --run "m$threads$pass$mode" $extra >"$work/m.json"
        with_cpu "matches $mode, server threads $threads, pass $pass" <"$work/m.json" | tee "$work/$mode.json"
      done
      # The pass's two figures side by side: throughput, and the server's CPU per move.
      python3 - "$work/relay.json" "$work/validated.json" "$threads" "$pass" <<'PY'
import json, sys
r, v = (json.load(open(f)) for f in sys.argv[1:3])
print(json.dumps({
    "scenario": f"matches validated over relay, server threads {sys.argv[3]}, pass {sys.argv[4]}",
    "moves_per_second": round(v["moves_per_second"] / r["moves_per_second"], 3),
    "cpu_per_move": round(r["server_cpu_us_per_move"] / v["server_cpu_us_per_move"], 3),
}))
PY
    done
    stop_server
  done
fi

# 5000 matches (10,000 connections) at one move a second per match, the server on two
# cores and two threads; its memory before and while they are held.
if [[ $what == held || $what == all ]]; then
  start_server 2
  before=$(rss_kib)
  loadgen --matches "${HELD:-5000}" --move-interval 1 --duration 20 --warmup 5 --setup 150 \
    --threads "${LG_THREADS:-4}" --zones NR1,CN1 --run held >"$work/held.json" &
  lg=$!
  # The memory once every match has started (the warmup), sampled mid-run.
  for _ in $(seq 300); do
    [ "$(ls /proc/$server_pid/fd | wc -l)" -ge "$(( ${HELD:-5000} * 2 ))" ] && break
    sleep 0.5
  done
  # The server's CPU over 10 s of the measured part, once every match has started.
  sleep 8
  cpu_held0=$(server_cpu)
  sleep 10
  during=$(rss_kib)
  cpu_held1=$(server_cpu)
  wait $lg || true
  python3 - "$work/held.json" "$before" "$during" "$cpu_held0" "$cpu_held1" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); before, during = int(sys.argv[2]), int(sys.argv[3])
r["scenario"] = "held matches, 1 move/s each, server on 2 cores"
r["server_rss_kib_before"], r["server_rss_kib_held"] = before, during
# Cores the server kept busy while the matches were held (1.0 = one core).
r["server_cpu_share_held"] = round((float(sys.argv[5]) - float(sys.argv[4])) / 10, 3)
m = r.get("matches_playing_at_end", 0)
r["server_bytes_per_match"] = round((during - before) * 1024 / m) if m else None
print(json.dumps(r))
PY
  stop_server
fi
