// bench_folder.h: the scratch folder of one benchmark program, under the
// temporary folder, and a main that removes it when the benchmarks end.
// Each run has a folder of its own: two runs at once (engineers benchmarking
// side by side) would otherwise write the same files and remove each other's
// folder as they end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// temp/name.XXXXXX, made new; the bare name when no such folder can be made.
inline std::filesystem::path makeBenchFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + ".XXXXXX";
    if (mkdtemp(pattern.data())) return pattern;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

// Google Benchmark's main, then the scratch folder goes.
inline int runBenchmarksThenRemove(int argc, char** argv, const std::filesystem::path& folder) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
