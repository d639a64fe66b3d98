#!/usr/bin/env bash
# Prints how long the link takes for typical exchanges as a ratio to the time
# the wire itself needs (the bytes both ways at 12 bits and 57600 baud, plus
# the terminal's turnaround of 2 ms per request), measured against
# largon-sim --baud 57600, and this thread's CPU share while idle-polling.
# Usage: bench/wire_ratios.sh [build folder, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARGON_TESTS=OFF -DLARGON_WINDOWS=OFF \
      -DLARGON_BENCH=ON >/dev/null
cmake --build "$build" --target largon_bench largon-sim >/dev/null

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
out=$(mktemp)
"$build/tools/simulator/largon-sim" --baud 57600 --turnaround 2 --journal 10000 --event-period 0 --quiet \
    --tcp "127.0.0.1:$port" 2>"$log" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$log" "$out"' EXIT
for _ in $(seq 100); do
  grep -q "serving on TCP" "$log" && break
  sleep 0.1
done
grep -q "serving on TCP" "$log" || { cat "$log"; echo "largon-sim did not start" >&2; exit 1; }

LARGON_SIM_TCP="127.0.0.1:$port" "$build/bench/largon_bench" --benchmark_filter='BM_Wire' \
    --benchmark_format=json >"$out"

python3 - "$out" <<'PY'
import json, sys
targets = {"BM_WireStatusBatch": 1.5, "BM_WireReadEveryParameterBlock": 2.0,
           "BM_WireJournal": 1.5, "BM_WireOscillogram8Channels": 1.5}
runs = json.load(open(sys.argv[1]))["benchmarks"]
print(f"{'exchange':34} {'requests':>9} {'wire ms':>10} {'taken ms':>10} {'ratio':>7} {'target':>7}")
for b in runs:
    name = b["name"].split("/")[0]
    if b.get("error_occurred"):
        print(f"{name:34} failed: {b.get('error_message')}")
    elif name in targets:
        taken = b["real_time"]
        print(f"{name:34} {b['requests']:9.0f} {b['wire_ms']:10.1f} {taken:10.1f} {b['ratio']:7.2f} "
              f"{'<= ' + str(targets[name]):>7}")
    elif "cpu_percent" in b:
        print(f"{name:34} idle CPU {b['cpu_percent']:.2f} % of one core, "
              f"{b['batches_per_s']:.1f} status batches a second")
PY
