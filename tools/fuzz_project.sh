#!/usr/bin/env bash
# Builds the project loader's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, starting from a
# seed of every file version and the regression inputs in tests/data/files/fuzz.
# Usage: tools/fuzz_project.sh [seconds]   (default 300)
# An input that crashes is written to build-fuzz-files/fuzz_project_artifacts/; copy
# it to tests/data/files/fuzz/ as a regression input once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --bench   # clang comes from deps/bench-fuzz.txt
seconds=${1:-300}
build=build-fuzz-files   # its own folder: its flags differ from other fuzz scripts
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKST_BUILD_FUZZ=ON -DKST_BUILD_TESTS=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"${KST_JOBS:-$(nproc)}" --target fuzz_project_load make_project_file
corpus="$build/fuzz_project_corpus"
artifacts="$build/fuzz_project_artifacts"
mkdir -p "$corpus" "$artifacts"
for v in 512 768 1024 1280 1536 1792 2048 2304 2560 2816 3072 3328 3584 3840; do
  for m in KHD5 Kst5; do
    "$build/tools/make_project_file" "$v" "$m" "$corpus/seed_${v}_${m}.prj"
  done
done
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
"$build/tests/files/fuzz/fuzz_project_load" "$corpus" tests/data/files/fuzz \
  -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 -artifact_prefix="$artifacts/" -print_final_stats=1
