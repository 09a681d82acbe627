#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the OpenGL and window tests
# on a virtual X display). Tests labelled "long" are left out; run them with
#   cd build && ctest -L long
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh
jobs=${KST_JOBS:-$(nproc)}
# Line tables only (-g1): sanitizer reports still name files and lines, and
# the build takes about a quarter less compile time than with full debug info.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKST_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" \
  ctest --output-on-failure -j"$jobs" -LE long || status=$?
if [ "$status" -ne 0 ]; then
  # A failed test's report stands in the middle of the run's output; repeat
  # its first lines last, where a reader of only the end still finds them.
  echo "What the failed tests reported first:"
  awk '/: Failure$/ { n = 8 } /\[  FAILED  \] .*\(/ || /runtime error|ERROR: AddressSanitizer/ { n = 1 }
       n > 0 { print substr($0, 1, 300); n-- }' Testing/Temporary/LastTest.log | head -n 40 || true
fi
exit "$status"
