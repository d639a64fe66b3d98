#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ from
# the program's own writers and the simulator (the FuzzCorpus test, which
# also checks each seed against its loader). Needs a built integration_tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${LARGON_BUILD:-build-asan}"
LARGON_FUZZ_CORPUS_OUT="$PWD/fuzz/corpus" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" QT_QPA_PLATFORM=offscreen \
  "$build/tests/integration_tests" --gtest_filter='FuzzCorpus.*'
