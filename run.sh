#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it; on a machine
# without a display it runs on a virtual X display. Choose the edition with
# KST_EDITION=ambrel|corvane|dunmere (default corvane).
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DKST_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)"
exe=build-run/app/kst
case "${KST_EDITION:-corvane}" in
  ambrel) exe=build-run/app/kst-ambrel ;;
  dunmere) exe=build-run/app/kst-dunmere ;;
esac
if [ -f build-run/registry.ini ]; then export KST_REGISTRY="$PWD/build-run/registry.ini"; fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$exe"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$exe"
fi
