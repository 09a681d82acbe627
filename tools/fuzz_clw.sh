#!/usr/bin/env bash
# Builds the ".clw" reader fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
# Usage: tools/fuzz_clw.sh [seconds]     (default 120)
# Crashes and their inputs land in build-fuzz/fuzz/; the corpus grows in
# build-fuzz/fuzz/clw-corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
tools/install_deps.sh
need=()
command -v clang++ >/dev/null || need+=(clang)
dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "install ok installed" || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The fuzz build needs these Debian packages: ${need[*]}" >&2
    exit 1
  fi
  apt-get install -y --no-install-recommends "${need[@]}"
fi
jobs=${KST_JOBS:-$(nproc)}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKST_BUILD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build build-fuzz -j"$jobs" --target clw_reader_fuzz clw_fuzz_seeds
out=build-fuzz/fuzz
mkdir -p "$out/clw-corpus"
build-fuzz/tests/scene/fuzz/clw_fuzz_seeds "$out/clw-corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-fuzz/tests/scene/fuzz/clw_reader_fuzz -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" "$out/clw-corpus"
