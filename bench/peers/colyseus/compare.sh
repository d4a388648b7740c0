#!/usr/bin/env bash
# Side by side on loopback: hanvel-server (one thread) and the minimal Colyseus relay
# room (one Node process), each pinned to the same cores (SERVER_CPUS, default "0"),
# under the same open-loop load: CLIENTS clients in pairs at each RATE moves a second.
# hanvel-server is driven by hanvel-loadgen; Colyseus by load.js (LOAD_PROCS Node
# processes, since one Node process cannot drive it hard enough), both on LOAD_CPUS.
# Usage: bench/peers/colyseus/compare.sh    (npm install --legacy-peer-deps first)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${BIN_DIR:-$here/../../../build/bin}"
server_cpus="${SERVER_CPUS:-0}"
load_cpus="${LOAD_CPUS:-2-9}"
clients="${CLIENTS:-2000}"
rates="${RATES:-5000 20000}"
procs="${LOAD_PROCS:-4}"
duration="${DURATION:-10}"
work="$(mktemp -d /tmp/hanvel-compare-XXXXXX)"
pid=""
stop() { if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; pid=""; }
trap 'stop; rm -rf "$work"' EXIT

wait_listening() { for _ in $(seq 200); do grep -q listening "$1" 2>/dev/null && return; sleep 0.05; done; }

for rate in $rates; do
  # hanvel-server
  rm -f "$work"/db*
  taskset -c "$server_cpus" "$bin/hanvel-server" --port 0 --db "$work/db" --threads 1 \
    --config "$here/../../server-bench.json" --log-level warn >"$work/h.out" 2>/dev/null &
  pid=$!
  wait_listening "$work/h.out"
  port=$(awk '/listening/ {print $2}' "$work/h.out")
  timeout 200 taskset -c "$load_cpus" "$bin/hanvel-loadgen" --port "$port" --clients "$clients" \
    --rate "$rate" --duration "$duration" --warmup 2 --threads 4 2>/dev/null >"$work/hanvel-$rate.json"
  stop

  # Colyseus
  taskset -c "$server_cpus" node "$here/server.js" 2567 >"$work/c.out" 2>/dev/null &
  pid=$!
  wait_listening "$work/c.out"
  loads=()
  for i in $(seq "$procs"); do
    timeout 200 taskset -c "$load_cpus" node "$here/load.js" --port 2567 --clients $((clients / procs)) \
      --rate $((rate / procs)) --duration "$duration" --warmup 2 --samples "$work/s$i" >"$work/c$i.json" &
    loads+=($!)
  done
  wait "${loads[@]}"
  stop

  python3 - "$work" "$rate" "$procs" <<'PY'
import json, sys, os
work, rate, procs = sys.argv[1], sys.argv[2], int(sys.argv[3])
h = json.load(open(f"{work}/hanvel-{rate}.json"))
parts = [json.load(open(f"{work}/c{i}.json")) for i in range(1, procs + 1)]
samples = sorted(int(x) for i in range(1, procs + 1) for x in open(f"{work}/s{i}").read().split())
pct = lambda p: samples[int(p * (len(samples) - 1))] / 1000 if samples else 0
c = {"relayed_per_second": sum(p["relayed_per_second"] for p in parts),
     "requests_per_second": sum(p["requests_per_second"] for p in parts),
     "rtt_ms": {"p50": pct(0.5), "p99": pct(0.99), "p999": pct(0.999)},
     "errors": sum(p["errors"] for p in parts),
     "load_cpu_share": sum(p["load_cpu_share"] for p in parts)}
row = {"rate": int(rate),
       "hanvel": {k: h[k] for k in ("relayed_per_second", "rtt_ms", "errors", "loadgen_cpu_share")},
       "colyseus": c,
       "throughput_ratio_hanvel_to_colyseus": round(h["relayed_per_second"] / c["relayed_per_second"], 2) if c["relayed_per_second"] else None,
       "p99_ratio_colyseus_to_hanvel": round(c["rtt_ms"]["p99"] / h["rtt_ms"]["p99"], 2) if h["rtt_ms"]["p99"] else None}
print(json.dumps(row))
PY
done
