// Saving and loading a full project: 10 routes of 2,500 waypoints, 2,500
// camera keys and 2,500 key pictures (about 217 MB), beside `cat` of the same
// file to /dev/null in the same run as the reference for reading speed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/files.h"
#include "platform/platform.h"

namespace {

std::filesystem::path benchFile() {
    return std::filesystem::temp_directory_path() / ("kst_bench_project_" + std::to_string(::getpid()) + ".prj");
}

void fillSlot(int slot, int points) {
    for (KeyChannel& ch : trackSlots[slot].channels) ch.count = points;
    for (int i = 0; i < points; ++i) {
        WaypointRecord* r = newWaypointRecord();
        r->legDuration = 25;
        r->serial = slot * kMaxTrackPoints + i;
        waypointRecords[slot * kMaxTrackPoints + i] = r;
        for (int c = 0; c < kKeyChannelCount; ++c)
            trackSlots[slot].channels[c].keys[i] = Key{20000.0 * i / (points - 1), c + 0.001 * i, c == 4 ? 3 : 0, {}};
    }
}

// The full project in the tables, written once to the bench file.
void makeFullProject() {
    static bool made = false;
    if (made) return;
    made = true;
    projectHeader.frameRate = 25.0;
    resetProjectDefaults();
    for (int s = 0; s < kTrackSlotCount; ++s) fillSlot(s, kMaxTrackPoints);
    for (int k = 0; k < kMaxTrackPoints; ++k) {
        keyThumbnails[k] = static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)));
        std::memset(keyThumbnails[k], k & 0xFF, sizeof(KeyThumbnail));
    }
    writeProjectFile(programPath(benchFile()).c_str());
}

void BM_SaveFullProject(benchmark::State& state) {
    makeFullProject();
    const std::u16string path = programPath(benchFile());
    for (auto _ : state)
        if (writeProjectFile(path.c_str()) != ProjectFileStatus::ok) state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(projectFileSize()));
}

void BM_LoadFullProject(benchmark::State& state) {
    makeFullProject();
    const std::u16string path = programPath(benchFile());
    const int64_t size = int64_t(std::filesystem::file_size(benchFile()));
    for (auto _ : state)
        if (loadProject(path.c_str(), 1) != 0) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// The reference: the operating system reading the same file with cat.
void BM_CatFullProject(benchmark::State& state) {
    makeFullProject();
    const std::string command = "cat '" + benchFile().string() + "' > /dev/null";
    const int64_t size = int64_t(std::filesystem::file_size(benchFile()));
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

BENCHMARK(BM_SaveFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CatFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove(benchFile(), ec);
    return 0;
}
