#!/usr/bin/env bash
# Builds the ".clw" reader fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
# Usage: tools/fuzz_clw.sh [seconds]     (default 120)
# Crashes and their inputs land in build-fuzz/fuzz/; the corpus grows in
# build-fuzz/fuzz/clw-corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
source tools/fuzz_setup.sh
fuzzBuild clw_reader_fuzz clw_fuzz_seeds
out=build-fuzz/fuzz
mkdir -p "$out/clw-corpus"
build-fuzz/tests/scene/fuzz/clw_fuzz_seeds "$out/clw-corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-fuzz/tests/scene/fuzz/clw_reader_fuzz -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" "$out/clw-corpus"
