#!/usr/bin/env bash
# Relay side by side: hanvel-server driven by hanvel-loadgen, then the minimal Colyseus
# relay room (bench/peers/colyseus) driven by its load script, each server pinned with
# taskset to the same cores and each generator to the same other cores, under the same
# load shapes, in one run. Prints throughput and latency of each and their ratios, with
# the checks that the generators are not the bottleneck.
#
#   bench/peers/run_side_by_side.sh [BUILD_DIR]
#
# Settings (environment): SERVER_CORES (default 2: one core, one server thread),
# GEN_CORES (3-5), CHECK_CORES (3-8, the generator rerun on more cores), CLIENTS (200,
# closed loop), WINDOW (4), OPEN_CLIENTS (2000), RATES ("5000 20000" moves a second),
# DURATION (5 s measured per run), WARMUP (1 s), OUT (directory for the raw reports).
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
field() {  # file expression-on-r
    node -e "const r=require('$1'); const v=($2); console.log(typeof v==='number'?+v.toFixed(3):v)"
}
# Server CPU: samples of utime+stime (clock ticks) every 0.25 s; the busiest 1 s window
# tells whether the server core was saturated (1.0 = one core busy).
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

start_server() {  # name -> sets server_pid, port
    port=$(free_port)
    if [[ $1 == hanvel ]]; then
        taskset -c "$server_cores" "$build/bin/hanvel-server" --port "$port" \
            --db "$out/hanvel.sqlite" --config "$root/bench/server-bench.json" \
            --threads "$server_threads" --log-level warn >"$out/hanvel-server.log" 2>&1 &
    else
        taskset -c "$server_cores" node "$peer/server.js" --port "$port" \
            >"$out/colyseus-server.log" 2>&1 &
    fi
    server_pid=$!
    pids+=("$server_pid")
    wait_listening "$port" "$server_pid" || { echo "$1 server did not start" >&2; exit 1; }
    sample_cpu "$server_pid" "$out/$1-cpu.txt" &
    pids+=($!)
}

# run name tag cores threads args... -> writes $out/name-tag.json
run_load() {
    local name=$1 tag=$2 cores=$3 threads=$4
    shift 4
    local report="$out/$name-$tag.json" limit
    limit=$(awk -v d="$duration" -v w="$warmup" 'BEGIN { printf "%d", d + w + 150 }')
    local t0 t1
    t0=$(date +%s.%N)
    if [[ $name == hanvel ]]; then
        timeout "$limit" taskset -c "$cores" "$build/bin/hanvel-loadgen" --port "$port" \
            --threads "$threads" --duration "$duration" --warmup "$warmup" "$@" \
            >"$report" 2>"$out/$name-$tag.err" || true
    else
        timeout "$limit" taskset -c "$cores" node "$peer/load.js" --port "$port" \
            --threads "$threads" --duration "$duration" --warmup "$warmup" "$@" \
            >"$report" 2>"$out/$name-$tag.err" || true
    fi
    t1=$(date +%s.%N)
    if ! node -e "require('$report')" 2>/dev/null; then
        echo "$name $tag: no report (see $out/$name-$tag.err)" >&2
        echo '{"errors": -1, "relayed_per_second": 0, "requests_per_second": 0, "loadgen_cpu_share": 0, "rtt_ms": {"p50": 0, "p99": 0, "p999": 0}}' >"$report"
    fi
    # The measured window is the last duration+0.2 s before the generator printed.
    echo "$(awk -v t="$t1" -v d="$duration" 'BEGIN { printf "%.3f", t - d - 0.4 }') $t1" >"$out/$name-$tag.window"
    sleep 1  # let the server drop the closed connections before the next run
}

shapes=("closed" "closed-check")
for r in $rates; do shapes+=("open-$r"); done

for name in hanvel colyseus; do
    start_server "$name"
    echo "== $name server pid $server_pid on cores $server_cores, port $port" >&2
    run_load "$name" closed "$gen_cores" "$gen_threads" --clients "$clients" --rate 0 --window "$window"
    run_load "$name" closed-check "$check_cores" "$check_threads" --clients "$clients" --rate 0 --window "$window"
    for r in $rates; do
        run_load "$name" "open-$r" "$gen_cores" "$gen_threads" --clients "$open_clients" --rate "$r"
    done
    for tag in "${shapes[@]}"; do
        read -r a b <"$out/$name-$tag.window"
        peak_cpu "$out/$name-cpu.txt" "$a" "$b" >"$out/$name-$tag.servercpu"
    done
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
row() {  # tag label
    local h="$out/hanvel-$1.json" c="$out/colyseus-$1.json"
    local ht hp ct cp
    ht=$(field "$h" "r.relayed_per_second")
    ct=$(field "$c" "r.relayed_per_second")
    hp=$(field "$h" "r.rtt_ms.p99")
    cp=$(field "$c" "r.rtt_ms.p99")
    printf '%-34s | %10.0f %8.3f %8.3f %8.3f | %10.0f %8.3f %8.3f %8.3f | %6sx %7sx\n' "$2" \
        "$ht" "$(field "$h" "r.rtt_ms.p50")" "$hp" "$(field "$h" "r.rtt_ms.p999")" \
        "$ct" "$(field "$c" "r.rtt_ms.p50")" "$cp" "$(field "$c" "r.rtt_ms.p999")" \
        "$(ratio "$ht" "$ct")" "$(ratio "$cp" "$hp")"
}
check() {  # name tag threads
    local f="$out/$1-$2.json"
    printf '  %-9s %-13s generator CPU %5s of %s cores, server CPU peak %s, sent %s/s of %s/s asked, errors %s\n' \
        "$1" "$2" "$(field "$f" "r.loadgen_cpu_share")" "$3" "$(cat "$out/$1-$2.servercpu")" \
        "$(field "$f" "Math.round(r.requests_per_second)")" \
        "$(field "$f" "r.rate_requested > 0 ? 2 * r.rate_requested : 'as fast as possible'")" \
        "$(field "$f" "r.errors")"
}

echo
echo "Relay side by side, $(date -u +%Y-%m-%dT%H:%MZ), servers on cores $server_cores ($server_threads thread(s)), generators on cores $gen_cores ($gen_threads threads)"
echo "relayed/s: relayed messages received by the clients a second (every move and every ack goes to both players)"
echo "rtt: move sent to opponent's ack received, milliseconds"
echo
printf '%-34s | %-37s | %-37s | %s\n' "load shape" "hanvel-server" "colyseus" "ratios"
printf '%-34s | %10s %8s %8s %8s | %10s %8s %8s %8s | %s\n' "" relayed/s p50 p99 p99.9 relayed/s p50 p99 p99.9 "thru, p99 (theirs/ours)"
row closed "closed loop, $clients cl, window $window"
row closed-check "  same, generator on $check_threads cores"
for r in $rates; do row "open-$r" "open loop, $open_clients cl, $r moves/s"; done
echo
echo "Bottleneck checks (generator CPU share: 1.0 = one core busy; server CPU peak over the busiest second):"
for name in hanvel colyseus; do
    check "$name" closed "$gen_threads"
    check "$name" closed-check "$check_threads"
    for r in $rates; do check "$name" "open-$r" "$gen_threads"; done
done
for name in hanvel colyseus; do
    a=$(field "$out/$name-closed.json" "r.relayed_per_second")
    b=$(field "$out/$name-closed-check.json" "r.relayed_per_second")
    echo "  $name closed-loop throughput with $check_threads generator cores / with $gen_threads: $(ratio "$b" "$a")"
done
echo "Raw reports in $out"
