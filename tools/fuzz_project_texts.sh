#!/usr/bin/env bash
# Builds the project model's text-parser fuzz target with clang and runs it
# for a bounded time. Usage: tools/fuzz_project_texts.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install_deps.sh --bench
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKST_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"${KST_JOBS:-$(nproc)}" --target fuzz_project_texts
mkdir -p build-fuzz/corpus/project_texts
build-fuzz/tests/project/fuzz/fuzz_project_texts -max_total_time="$seconds" -max_len=64 \
  build-fuzz/corpus/project_texts
