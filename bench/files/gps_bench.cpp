// Track import and thinning on a 100,000-point track, beside gpsbabel reading
// the same files (`gpsbabel -i gpx|kml|gtrnctr|nmea -f FILE -o unicsv -F
// /dev/null`) and simplifying to 1,000 points (`-x simplify,count=1000`). The
// same points are written as GPX (trkpt), KML (one gx:Track) and TCX (one
// activity lap) and as an NMEA log. The thinning is also timed beside
// gpsbabel's simplify on the first 10,000 points of the track: gpsbabel's
// simplify grows far faster than the point count (1.2 s for 10,000 points,
// 13.6 s for 20,000), and at 100,000 one run took over an hour.
//
// Time: Google Benchmark wall time per iteration after a warm-up (gpsbabel
// includes its process start); "fresh_ms" is the wall time of one import in a
// forked child (less that of a child doing nothing), whose memory is all new to
// it, as in a program's first import. Peak memory: ru_maxrss of a child process (ours: a fork that runs one
// import; gpsbabel: the program itself); "growth" is our child's peak minus that
// of a fork that does nothing.
#include "files/gps_import.h"

#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kPoints = 100000;
constexpr int kSimplifyPoints = 10000;  // the track of the thinning beside gpsbabel's simplify

const char kGpxHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Bench</name><trkseg>\n";
const char kGpxTail[] = "</trkseg></trk>\n</gpx>\n";

void writeGpxPoint(FILE* g, int i, double lat, double lon, int s)
{
    std::fprintf(g, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2019-06-21T%02d:%02d:%02dZ</time></trkpt>\n",
                 lat, lon, 500.0 + 50 * std::sin(i * 0.001), s / 3600, s / 60 % 60, s % 60);
}

struct TrackFiles {
    std::string folder, gpx, kml, tcx, nmea, shortGpx;
    TrackFiles()
    {
        char dir[] = "/tmp/kst-gps-bench-XXXXXX";
        folder = mkdtemp(dir) ? dir : "/tmp";
        gpx = folder + "/track.gpx";
        kml = folder + "/track.kml";
        tcx = folder + "/track.tcx";
        nmea = folder + "/track.log";
        shortGpx = folder + "/short.gpx";
        FILE* g = std::fopen(gpx.c_str(), "wb");
        FILE* k = std::fopen(kml.c_str(), "wb");
        FILE* t = std::fopen(tcx.c_str(), "wb");
        FILE* n = std::fopen(nmea.c_str(), "wb");
        FILE* sg = std::fopen(shortGpx.c_str(), "wb");
        std::fputs(kGpxHead, g);
        std::fputs(kGpxHead, sg);
        std::fprintf(k, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n<Document><name>Bench</name>\n"
                        "<Placemark><name>Bench</name><gx:Track>\n");
        std::fprintf(t, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
                        "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n<Activities>"
                        "<Activity Sport=\"Biking\"><Id>2019-06-21T00:00:00Z</Id>\n<Lap StartTime=\"2019-06-21T00:00:00Z\">"
                        "<TotalTimeSeconds>86400</TotalTimeSeconds><DistanceMeters>0</DistanceMeters><Calories>0</Calories>"
                        "<Intensity>Active</Intensity><TriggerMethod>Manual</TriggerMethod>\n<Track>\n");
        for (int i = 0; i < kPoints; ++i) {
            double lat = 48.0 + i * 1e-5 + 0.001 * std::sin(i * 0.01);
            double lon = 11.0 + i * 1e-5 + 0.001 * std::cos(i * 0.013);
            int s = i % 86400;
            writeGpxPoint(g, i, lat, lon, s);
            if (i < kSimplifyPoints) writeGpxPoint(sg, i, lat, lon, s);
            std::fprintf(k, "<when>2019-06-21T%02d:%02d:%02dZ</when><gx:coord>%.7f %.7f %.1f</gx:coord>\n",
                         s / 3600, s / 60 % 60, s % 60, lon, lat, 500.0 + 50 * std::sin(i * 0.001));
            std::fprintf(t, "<Trackpoint><Time>2019-06-21T%02d:%02d:%02dZ</Time><Position><LatitudeDegrees>%.7f"
                            "</LatitudeDegrees><LongitudeDegrees>%.7f</LongitudeDegrees></Position><AltitudeMeters>%.1f"
                            "</AltitudeMeters><DistanceMeters>%.1f</DistanceMeters></Trackpoint>\n",
                         s / 3600, s / 60 % 60, s % 60, lat, lon, 500.0 + 50 * std::sin(i * 0.001), 1.5 * i);
            double latMin = (lat - 48.0) * 60.0, lonMin = (lon - 11.0) * 60.0;
            char body[160];
            std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,48%07.4f,N,011%07.4f,E,012.3,045.6,210619,,",
                          s / 3600, s / 60 % 60, s % 60, latMin, lonMin);
            unsigned sum = 0;
            for (const char* c = body; *c; ++c) sum ^= unsigned(char(*c));
            std::fprintf(n, "$%s*%02X\r\n", body, sum);
        }
        std::fputs(kGpxTail, g);
        std::fputs(kGpxTail, sg);
        std::fprintf(k, "</gx:Track></Placemark>\n</Document>\n</kml>\n");
        std::fprintf(t, "</Track>\n</Lap>\n</Activity>\n</Activities>\n</TrainingCenterDatabase>\n");
        std::fclose(g);
        std::fclose(k);
        std::fclose(t);
        std::fclose(n);
        std::fclose(sg);
    }
    ~TrackFiles()
    {
        for (const std::string* f : {&gpx, &kml, &tcx, &nmea, &shortGpx}) std::remove(f->c_str());
        rmdir(folder.c_str());
    }
};

const TrackFiles& files()
{
    static TrackFiles f;
    return f;
}

// Peak resident memory (kB) of a forked child running `work`.
template <class Work>
long childPeakKb(Work work)
{
    pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    return use.ru_maxrss;
}

// Runs gpsbabel with the arguments; its peak memory (kB), -1 when it failed.
// cpuMs: the processor time it used (user and system), which a busy machine
// does not stretch as it stretches wall time.
long runGpsbabel(const std::vector<std::string>& args, double& cpuMs)
{
    std::vector<char*> argv;
    std::string program = "gpsbabel";
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int r = posix_spawnp(&pid, "gpsbabel", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return -1;
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    cpuMs = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? use.ru_maxrss : -1;
}

void importOnce(const std::string& path)
{
    int r = importGpsFile(utf8ToUtf16(path).c_str());
    if (r != 0 || gpsPointCount != kPoints) std::fprintf(stderr, "import of %s gave %d, %d points\n", path.c_str(), r, gpsPointCount);
    freeGpsPoints();
}

void benchImport(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) importOnce(path);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long base = childPeakKb([] {});
    const auto middle = Clock::now();
    long peak = childPeakKb([&] { importOnce(path); });
    // The child's import less the fork and exit of a child that does nothing.
    state.counters["fresh_ms"] = std::chrono::duration<double, std::milli>((Clock::now() - middle) - (middle - start)).count();
    state.counters["points/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["growth_MB"] = (peak - base) / 1024.0;
    // The memory aim: the point table plus twice the file.
    const double fileMb = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMb;
    state.counters["aim_MB"] = double(kPoints) * sizeof(GpsPoint) / (1024.0 * 1024.0) + 2 * fileMb;
}

void benchGpsbabel(benchmark::State& state, const std::vector<std::string>& args, int points = kPoints)
{
    long peak = 0;
    double cpuMs = 0, totalCpuMs = 0;
    for (auto _ : state) {
        peak = runGpsbabel(args, cpuMs);
        totalCpuMs += cpuMs;
    }
    if (peak < 0) state.SkipWithError("gpsbabel is missing or failed");
    state.counters["cpu_ms"] = totalCpuMs / double(state.iterations());
    state.counters["points/s"] = benchmark::Counter(double(points) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak / 1024.0;
}

void BM_ImportGpx(benchmark::State& state) { benchImport(state, files().gpx); }
void BM_ImportKml(benchmark::State& state) { benchImport(state, files().kml); }
void BM_ImportTcx(benchmark::State& state) { benchImport(state, files().tcx); }
void BM_ImportNmea(benchmark::State& state) { benchImport(state, files().nmea); }
void BM_GpsbabelGpx(benchmark::State& state)
{
    benchGpsbabel(state, {"-i", "gpx", "-f", files().gpx, "-o", "unicsv", "-F", "/dev/null"});
}
void BM_GpsbabelKml(benchmark::State& state)
{
    benchGpsbabel(state, {"-i", "kml", "-f", files().kml, "-o", "unicsv", "-F", "/dev/null"});
}
void BM_GpsbabelTcx(benchmark::State& state)
{
    benchGpsbabel(state, {"-i", "gtrnctr", "-f", files().tcx, "-o", "unicsv", "-F", "/dev/null"});
}
void BM_GpsbabelNmea(benchmark::State& state)
{
    benchGpsbabel(state, {"-i", "nmea", "-f", files().nmea, "-o", "unicsv", "-F", "/dev/null"});
}

// The track of the file thinned to 1,000 points, each iteration from the whole track.
void benchThin(benchmark::State& state, const std::string& path)
{
    importGpsFile(utf8ToUtf16(path).c_str());
    const int points = gpsPointCount;
    std::vector<GpsPoint> track(gpsPoints, gpsPoints + points + 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(track.begin(), track.end(), gpsPoints);
        gpsPointCount = points;
        gpsSegmentCount = 1;
        state.ResumeTiming();
        thinTrack(1000);
    }
    freeGpsPoints();
}
void BM_Thin100kTo1k(benchmark::State& state) { benchThin(state, files().gpx); }
void BM_Thin10kTo1k(benchmark::State& state) { benchThin(state, files().shortGpx); }
// gpsbabel reads, simplifies and writes the 10,000 points; compare with BM_Thin10kTo1k.
void BM_GpsbabelSimplify10kGpx(benchmark::State& state)
{
    benchGpsbabel(state, {"-i", "gpx", "-f", files().shortGpx, "-x", "simplify,count=1000", "-o", "unicsv", "-F",
                          "/dev/null"},
                  kSimplifyPoints);
}

BENCHMARK(BM_ImportGpx)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_GpsbabelGpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportKml)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_GpsbabelKml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTcx)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_GpsbabelTcx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportNmea)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_GpsbabelNmea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thin100kTo1k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thin10kTo1k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpsbabelSimplify10kGpx)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
