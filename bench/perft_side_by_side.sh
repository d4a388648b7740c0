#!/usr/bin/env bash
# Start-position perft under tournament legality, single thread, hanvel-perft and then
# fairy-stockfish on the same machine in the same run, with nodes per second for each.
#   bench/perft_side_by_side.sh [DEPTH] [BUILD_DIR]
set -euo pipefail
depth=${1:-5}
build=${2:-build}
engine=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}

ours=$("$build/bin/hanvel-perft" --depth "$depth" --threads 1 2>&1 >/dev/null)
ours_nps=$(echo "$ours" | sed -n 's/.* \([0-9]*\) nodes\/s.*/\1/p')
echo "hanvel-perft:    $ours"

start=$(date +%s.%N)
nodes=$(printf 'setoption name Threads value 1\nsetoption name UCI_Variant value xiangqi\nposition startpos\ngo perft %s\nquit\n' "$depth" \
    | "$engine" | sed -n 's/^Nodes searched: //p')
end=$(date +%s.%N)
theirs_nps=$(awk -v n="$nodes" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", n / (b - a) }')
echo "fairy-stockfish: $nodes nodes, $theirs_nps nodes/s (wall time including start-up)"
awk -v a="$ours_nps" -v b="$theirs_nps" 'BEGIN { printf "ratio: %.2fx\n", a / b }'
