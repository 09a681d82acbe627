#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all; never part of CI.
# Usage: ./bench.sh [name-filter]
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKST_BUILD_TESTS=OFF -DKST_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
for b in build-bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  case "$b" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $b"
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$b"; else "$b"; fi
done
