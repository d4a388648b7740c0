#!/usr/bin/env bash
# Sets up, builds and runs the main job. Arguments are passed to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/bin/hanvel-perft --depth 5 "$@"
