#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are left as they are.
# --bench adds the peers the side-by-side benchmarks compare with (nginx for
# bench/web_rank_bench.sh); CI does not need them.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev libpng-dev libx11-dev
  libjpeg62-turbo-dev
  libcurl4-openssl-dev nlohmann-json3-dev libasio-dev libssl-dev
  libsqlite3-dev sqlite3 libsodium-dev libcpp-httplib-dev libcli11-dev
  libspdlog-dev libfmt-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 openssl
  xvfb xauth xdotool
  # reference opponents of bench/engine_match.py (no test needs them)
  fairy-stockfish sjaakii
  # fonts covering traditional and simplified Chinese, Vietnamese and Latin
  fonts-noto-cjk fonts-dejavu-core fontconfig
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(nginx)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
