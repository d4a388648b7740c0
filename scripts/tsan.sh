#!/usr/bin/env bash
# Builds the server, its tests and the headless client under ThreadSanitizer and runs
# the tests labelled "server" (they start real hanvel-server processes). Every report,
# of a test binary or of a server it started, lands in one folder; any report fails.
# Usage: scripts/tsan.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TSAN_BUILD_DIR:-build-tsan}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Tsan -DHANVEL_BUILD_BENCH=OFF \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build_dir" -j"$jobs" --target server_tests integration_tests hanvel-loadgen
reports="$build_dir/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 log_path=$PWD/$reports/report" \
  ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" -L server -LE no-sanitize "$@"
if compgen -G "$reports/report*" >/dev/null; then
  echo "ThreadSanitizer reports:" >&2
  cat "$reports"/report* >&2
  exit 1
fi
echo "ThreadSanitizer: no reports"
