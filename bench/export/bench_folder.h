// bench_folder.h: the scratch folder of one benchmark program, under the
// temporary folder, and a main that removes it when the benchmarks end.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

inline std::filesystem::path makeBenchFolder(const char* name) {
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
