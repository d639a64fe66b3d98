#!/usr/bin/env bash
# Installs what is missing, builds, starts the terminal simulator on loopback and the
# program connected to it. With arguments they go to the program instead, e.g.
#   ./run.sh --port /dev/ttyUSB0      (a real terminal on a serial adapter)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARGON_TESTS=OFF -DLARGON_BENCH=OFF
cmake --build build -j"$(nproc)"
HOME_DIR="${LARGON_HOME:-$PWD/build/home}"
mkdir -p "$HOME_DIR"
if [ $# -gt 0 ]; then
  exec ./build/src/largon --home "$HOME_DIR" "$@"
fi
./build/tools/simulator/largon-sim --tcp 127.0.0.1:7778 &
SIM=$!
trap 'kill $SIM 2>/dev/null || true' EXIT
# Wait (at most 5 s) until the simulator listens, so the first connect finds it.
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/7778) 2>/dev/null && break
  kill -0 "$SIM" 2>/dev/null || { echo "largon-sim did not start" >&2; exit 1; }
  sleep 0.1
done
./build/src/largon --home "$HOME_DIR" --tcp 127.0.0.1:7778
