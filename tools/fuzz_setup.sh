# Sourced by the tools/fuzz_*.sh scripts: installs clang with libFuzzer
# (deps/bench-fuzz.txt) and configures and builds the fuzz tree.
# fuzzBuild <targets...>: builds them in build-fuzz with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer.
fuzzBuild() {
  tools/install_deps.sh --bench
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKST_BUILD_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
  cmake --build build-fuzz -j"${KST_JOBS:-$(nproc)}" --target "$@"
}
