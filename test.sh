#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through CTest and a 2-minute soak (LARGON_NO_SOAK=1 skips it), then runs each
# fuzz target briefly, from its seeds in fuzz/corpus, when clang is present.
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

# A 2-minute soak: the program against a simulated terminal that injects faults.
if [ -z "${LARGON_NO_SOAK:-}" ]; then
  LARGON_BUILD=build-asan ./scripts/soak.sh 2
fi

if command -v clang++ >/dev/null 2>&1 && [ -z "${LARGON_NO_FUZZ:-}" ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLARGON_SANITIZE=ON -DLARGON_FUZZ=ON -DLARGON_TESTS=OFF -DLARGON_BENCH=OFF -DLARGON_WINDOWS=OFF
  fuzz_targets=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j"$(nproc)" --target $fuzz_targets
  for f in build-fuzz/fuzz/*_fuzz; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"
    echo "== fuzzing $name briefly"
    # New inputs go into a scratch folder; the committed seeds (fuzz/corpus) are only read.
    corpus=()
    if [ -d "fuzz/corpus/$name" ]; then
      mkdir -p "build-fuzz/corpus/$name"
      corpus=("build-fuzz/corpus/$name" "fuzz/corpus/$name")
    fi
    "$f" "${corpus[@]}" -max_total_time="${LARGON_FUZZ_SECONDS:-15}" -rss_limit_mb=2048 >/dev/null 2>"$f.log" ||
      { tail -40 "$f.log"; exit 1; }
  done
fi
echo "All tests passed."
