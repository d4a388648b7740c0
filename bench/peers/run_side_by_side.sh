#!/usr/bin/env bash
# Relay side by side, in one run: hanvel-server driven by hanvel-loadgen and the minimal
# Colyseus relay room (bench/peers/colyseus) driven by its load script. Both servers are
# pinned with taskset to the same cores, both generators to the same other cores; every
# load shape runs against one server and then the other (the order alternating between
# repeats). Prints throughput and latency of each and their ratios, with the checks that
# the generators are not the bottleneck (side_by_side_report.js).
#
#   bench/peers/run_side_by_side.sh [BUILD_DIR]
#
# Settings (environment): SERVER_CORES (default 2: one core, one server thread),
# GEN_CORES (3-5), CHECK_CORES (3-8, the generator rerun on more cores), CLIENTS (200,
# closed loop), WINDOW (4), OPEN_CLIENTS (2000), RATES ("5000 20000" moves a second),
# DURATION (5 s measured per run), WARMUP (1 s), REPEAT (1: runs of every shape, the table
# shows their medians), OUT (directory for the raw reports).
# Traffic stays on 127.0.0.1; every run is bounded by `timeout`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
server_cores=${SERVER_CORES:-2}
gen_cores=${GEN_CORES:-3-5}
check_cores=${CHECK_CORES:-3-8}
clients=${CLIENTS:-200}
window=${WINDOW:-4}
open_clients=${OPEN_CLIENTS:-2000}
rates=${RATES:-5000 20000}
duration=${DURATION:-5}
warmup=${WARMUP:-1}
repeat=${REPEAT:-1}
out=${OUT:-$(mktemp -d /tmp/hanvel-side-by-side.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
peer="$here/colyseus"

count_cores() { taskset -c "$1" nproc; }
server_threads=$(count_cores "$server_cores")
gen_threads=$(count_cores "$gen_cores")
check_threads=$(count_cores "$check_cores")

for bin in hanvel-server hanvel-loadgen; do
    [[ -x "$build/bin/$bin" ]] || { echo "missing $build/bin/$bin: build it first" >&2; exit 2; }
done
command -v node >/dev/null || { echo "node (Node.js 20) is needed" >&2; exit 2; }
[[ -d "$peer/node_modules/@colyseus/core" ]] || {
    echo "install the peer first: (cd $peer && npm ci --legacy-peer-deps)" >&2
    exit 2
}

free_port() {
    node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})"
}
wait_listening() {  # port pid
    for _ in $(seq 100); do
        kill -0 "$2" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# Server CPU: samples of utime+stime (clock ticks) every 0.25 s; the busiest 1 s window of
# a generator's run tells whether the server core was saturated (1.0 = one core busy). The
# busiest second is the relay phase: set-up (a few hundred or thousand logins) is lighter.
sample_cpu() {  # pid file
    while kill -0 "$1" 2>/dev/null; do
        read -r -a st <"/proc/$1/stat" || break
        echo "$(date +%s.%N) $((st[13] + st[14]))"
        sleep 0.25
    done >"$2"
}
peak_cpu() {  # file from-time to-time
    awk -v a="$2" -v b="$3" -v hz="$(getconf CLK_TCK)" '
        $1 >= a && $1 <= b { t[n] = $1; c[n] = $2; n++ }
        END {
            best = 0
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++)
                if (t[j] - t[i] >= 1) { s = (c[j] - c[i]) / hz / (t[j] - t[i]); if (s > best) best = s; break }
            printf "%.2f", best
        }' "$1"
}

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

declare -A server_pid server_port
start_server() {  # name
    local port pid
    port=$(free_port)
    if [[ $1 == hanvel ]]; then
        taskset -c "$server_cores" "$build/bin/hanvel-server" --port "$port" \
            --db "$out/hanvel.sqlite" --config "$root/bench/server-bench.json" \
            --threads "$server_threads" --log-level warn >"$out/hanvel-server.log" 2>&1 &
    else
        taskset -c "$server_cores" node "$peer/server.js" --port "$port" \
            >"$out/colyseus-server.log" 2>&1 &
    fi
    pid=$!
    pids+=("$pid")
    wait_listening "$port" "$pid" || { echo "$1 server did not start" >&2; exit 1; }
    sample_cpu "$pid" "$out/$1-cpu.txt" &
    pids+=($!)
    server_pid[$1]=$pid
    server_port[$1]=$port
    echo "== $1 server pid $pid on cores $server_cores, port $port" >&2
}

# run_load name run cores threads args... -> $out/name-run.json, .err, .servercpu
run_load() {
    local name=$1 run=$2 cores=$3 threads=$4
    shift 4
    local report="$out/$name-$run.json" limit t0 t1 port=${server_port[$name]}
    limit=$(awk -v d="$duration" -v w="$warmup" 'BEGIN { printf "%d", d + w + 150 }')
    t0=$(date +%s.%N)
    if [[ $name == hanvel ]]; then
        timeout "$limit" taskset -c "$cores" "$build/bin/hanvel-loadgen" --port "$port" \
            --threads "$threads" --duration "$duration" --warmup "$warmup" "$@" \
            >"$report" 2>"$out/$name-$run.err" || true
    else
        timeout "$limit" taskset -c "$cores" node "$peer/load.js" --port "$port" \
            --threads "$threads" --duration "$duration" --warmup "$warmup" "$@" \
            >"$report" 2>"$out/$name-$run.err" || true
    fi
    t1=$(date +%s.%N)
    if ! node -e "require('$report')" 2>/dev/null; then
        echo "$name $run: no report (see $out/$name-$run.err)" >&2
        echo '{"errors": -1}' >"$report"
    fi
    sleep 0.6  # one more CPU sample, and the server drops the closed connections
    peak_cpu "$out/$name-cpu.txt" "$t0" "$t1" >"$out/$name-$run.servercpu"
    sleep 0.4
}

start_server hanvel
start_server colyseus
shapes=(closed closed-check)
for r in $rates; do shapes+=("open-$r"); done
for i in $(seq "$repeat"); do
    order=(hanvel colyseus)
    ((i % 2)) || order=(colyseus hanvel)  # alternate, so a drift in machine load evens out
    for shape in "${shapes[@]}"; do
        for name in "${order[@]}"; do
            case $shape in
                closed) run_load "$name" "$shape-$i" "$gen_cores" "$gen_threads" \
                    --clients "$clients" --rate 0 --window "$window" ;;
                closed-check) run_load "$name" "$shape-$i" "$check_cores" "$check_threads" \
                    --clients "$clients" --rate 0 --window "$window" ;;
                open-*) run_load "$name" "$shape-$i" "$gen_cores" "$gen_threads" \
                    --clients "$open_clients" --rate "${shape#open-}" ;;
            esac
        done
    done
done

node "$here/side_by_side_report.js" "$out" "$repeat" "$server_cores" "$server_threads" \
    "$gen_cores" "$gen_threads" "$check_threads" "$clients" "$window" "$open_clients" $rates
