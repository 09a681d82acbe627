#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all; never part of CI.
# Usage: ./bench.sh [name-filter]
# Each benchmark binary gets its own virtual display when none is set, and a
# time limit (KST_BENCH_LIMIT seconds, default 1200): one that overruns is
# stopped, named, and the run goes on with the next. The run ends with a line
# per binary that failed or overran, and fails when there was one. The build
# runs as many jobs as processors; on a machine shared with others give fewer
# with KST_BENCH_JOBS.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKST_BUILD_TESTS=OFF -DKST_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"${KST_BENCH_JOBS:-$(nproc)}"
limit="${KST_BENCH_LIMIT:-1200}"
failed=()
start=$SECONDS
for b in build-bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  case "$b" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $b"
  began=$SECONDS
  # timeout stops the benchmark and every program it started (its process group).
  run=(timeout --kill-after=20 "$limit" "$b")
  rc=0
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "${run[@]}" || rc=$?
  else
    "${run[@]}" || rc=$?
  fi
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "!! $b overran its time limit of $limit s and was stopped"
    failed+=("$b: overran its time limit of $limit s")
  elif [ "$rc" -ne 0 ]; then
    echo "!! $b failed with exit code $rc"
    failed+=("$b: failed with exit code $rc")
  fi
  echo "== $b took $((SECONDS - began)) s"
done
echo "== all benchmarks took $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf '!! %s\n' "${failed[@]}"
  exit 1
fi
