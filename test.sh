#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through CTest, then runs each fuzz target briefly when clang is present.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARGON_SANITIZE=ON -DLARGON_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 300

if command -v clang++ >/dev/null 2>&1 && [ -z "${LARGON_NO_FUZZ:-}" ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLARGON_SANITIZE=ON -DLARGON_FUZZ=ON -DLARGON_TESTS=OFF -DLARGON_BENCH=OFF -DLARGON_WINDOWS=OFF
  fuzz_targets=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j"$(nproc)" --target $fuzz_targets
  for f in build-fuzz/fuzz/*_fuzz; do
    [ -x "$f" ] || continue
    echo "== fuzzing $(basename "$f") briefly"
    "$f" -max_total_time="${LARGON_FUZZ_SECONDS:-15}" -rss_limit_mb=2048 >/dev/null 2>"$f.log" || { tail -40 "$f.log"; exit 1; }
  done
fi
echo "All tests passed."
