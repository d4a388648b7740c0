#!/usr/bin/env bash
# "get_rank_list.php" of hanvel-server over 100,000 accounts beside nginx serving the same
# answer as a static file, both on the same two cores in the same run; the load generator
# runs on other cores. Also prints the ranking refresh time the server logs.
#
#   bench/web_rank_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# Needs nginx (scripts/setup.sh --bench) and sqlite3. Loopback only, bounded in time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
seconds=${2:-10}
connections=${3:-32}
bin=$(cd "$build/bin" && pwd)
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2-5}
command -v nginx >/dev/null || { echo "nginx missing: scripts/setup.sh --bench" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 missing" >&2; exit 2; }

work=$(mktemp -d /tmp/hanvel-web-bench-XXXXXX)
server_pid=""
nginx_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  : >"$work/out"
  taskset -c "$server_cpus" "$bin/hanvel-server" --port 0 --http-port 0 --db "$work/db" \
    --config "$here/web-bench.json" >"$work/out" 2>>"$work/err" &
  server_pid=$!
  for _ in $(seq 200); do grep -q '^http ' "$work/out" 2>/dev/null && break; sleep 0.05; done
  http_port=$(awk '/^http / {print $2}' "$work/out")
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }

# The schema comes from a first start; then the accounts, then a start that ranks them.
start_server
stop_server
sqlite3 "$work/db" <"$here/web_fill.sql"
start_server
refresh=$(grep -o 'rankings refreshed in [0-9.]* ms ([0-9]* accounts ranked)' "$work/err" | tail -1)

path='/hanvel/get_rank_list.php?s=0&t=co'
mkdir -p "$work/www"
chmod 755 "$work"  # nginx workers run as www-data
curl -s "http://127.0.0.1:$http_port$path" >"$work/www/rank.json"
chmod 644 "$work/www/rank.json"

nginx_port=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location / { default_type application/json; }
  }
}
CONF
taskset -c "$server_cpus" nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$nginx_port/rank.json" >/dev/null && break; sleep 0.05; done

load() { taskset -c "$load_cpus" "$bin/hanvel-httpload" --port "$1" --path "$2" \
           --connections "$connections" --seconds "$seconds"; }
echo "accounts and refresh: $refresh"
echo "answer: $(wc -c <"$work/www/rank.json") bytes, $connections connections, $seconds s each, server cores $server_cpus"
echo "hanvel-server get_rank_list.php: $(load "$http_port" "$path")"
echo "nginx static file:               $(load "$nginx_port" /rank.json)"
echo "hanvel-server get_rank_list.php: $(load "$http_port" "$path")"
echo "nginx static file:               $(load "$nginx_port" /rank.json)"
