// Saving and loading a full project: 10 routes of 2,500 waypoints, 2,500
// camera keys and 2,500 key pictures (about 217 MB), beside two floors in the
// same run: `cat` of the same file to /dev/null for reading, and writing the
// same bytes to a temporary file in the same folder with one fsync and a
// rename for saving. Peak memory: ru_maxrss growth of a forked child that
// runs one save or load, over a child that does nothing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// Peak resident memory (kB) of a forked child running `work`.
template <class Work>
long childPeakKb(Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    return use.ru_maxrss;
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

// Peak memory of one save and one load over a child that does nothing. Run
// last: a fork leaves the parent's pages shared, and the first write to each
// afterwards would be charged to the timed runs.
void BM_PeakMemoryFullProject(benchmark::State& state) {
    makeFullProject();
    const std::u16string path = programPath(benchFile());
    long base = 0, save = 0, load = 0;
    for (auto _ : state) {
        base = childPeakKb([] {});
        save = childPeakKb([&] { writeProjectFile(path.c_str()); });
        load = childPeakKb([&] { loadProject(path.c_str(), 1); });
    }
    state.counters["save_growth_MB"] = double(save - base) / 1024.0;
    state.counters["load_growth_MB"] = double(load - base) / 1024.0;
    state.counters["file_MB"] = double(std::filesystem::file_size(benchFile())) / (1024.0 * 1024.0);
}

// The write floor: the same bytes, already in memory, written to a temporary
// file in the same folder with one fsync, then renamed over the file. Pieces
// of 1 MB: on Linux a single call of hundreds of megabytes is slower.
constexpr size_t kFloorPieceBytes = size_t(1) << 20;
void BM_WriteFloorFullProject(benchmark::State& state) {
    makeFullProject();
    std::vector<uint8_t> bytes(projectFileSize());
    serializeProject(bytes.data());
    const std::filesystem::path file = benchFile();
    const std::filesystem::path temp = file.string() + ".floor";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const size_t piece = std::min(bytes.size() - done, kFloorPieceBytes);
            const ssize_t n = ::write(fd, bytes.data() + done, piece);
            if (n <= 0) break;
            done += size_t(n);
        }
        if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            std::rename(temp.c_str(), file.c_str()) != 0)
            state.SkipWithError("write floor failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The reference: the operating system reading the same file with cat.
void BM_CatFullProject(benchmark::State& state) {
    makeFullProject();
    const std::string command = "cat '" + benchFile().string() + "' > /dev/null";
    const int64_t size = int64_t(std::filesystem::file_size(benchFile()));
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
    ::getrusage(RUSAGE_CHILDREN, &after);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    // Processor time of the shell and cat, which a busy machine does not stretch.
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double cpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

BENCHMARK(BM_SaveFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WriteFloorFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CatFullProject)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PeakMemoryFullProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove(benchFile(), ec);
    return 0;
}
