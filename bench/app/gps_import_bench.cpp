// The GPS import push button end to end on a generated 100,000-point GPX
// track: read, thin to 2,500 points, add them to an empty route, recalculate.
// Beside it our reader alone and the peer, GDAL's OGR GPX driver reading the
// same file's track points.
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "editor/layout.h"
#include "files/files.h"
#include "gui/gui.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "project/project.h"
#include "undo/undo.h"

namespace {

[[maybe_unused]] const auto& kEdition = currentEdition();

constexpr int kTrackPoints = 100000;
constexpr int kThinnedPoints = 2500;

// A single-track GPX of kTrackPoints points on a wavy line, written once.
const std::string& trackFile() {
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "kst_gps_import_bench.gpx";
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                   "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Bench</name><trkseg>\n",
                   f);
        for (int i = 0; i < kTrackPoints; ++i) {
            const double t = i * 0.0005;
            std::fprintf(f, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2020-05-01T%02d:%02d:%02dZ</time></trkpt>\n",
                         45.0 + 0.3 * std::sin(t * 7.0) + t * 0.05, 7.0 + t * 0.2, 300.0 + 100.0 * std::sin(t),
                         (i / 3600) % 24, (i / 60) % 60, i % 60);
        }
        std::fputs("</trkseg></trk>\n</gpx>\n", f);
        std::fclose(f);
        return p.string();
    }();
    return path;
}

// The shell's state as the command finds it in the program: an empty project,
// the main control list, the push families registered and the dialogs answered.
void prepareShell() {
    static bool ready = false;
    if (!ready) {
        mainControls = createControlList(kMainControlCapacity);
        computeScreenLayout(1280, 800);
        installShellCommands();
        ready = true;
    }
    PushServices push{};
    push.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
        utf8ToUtf16(trackFile(), path, kFileNameUnits);
        return 1;
    };
    push.gpsImportOptions = [](int, int, int, int* n) {
        *n = kThinnedPoints;
        return 0;
    };
    // The editor's list adder: the first point starts the route, the others follow it.
    push.addWaypointList = [](const GpsPoint* points, int n, double, double, int, int) {
        for (int i = 0; i < n; ++i) {
            if (trackCount(projectHeader.currentSlot) == 0)
                insertWaypoint(0, points[i].longitude, points[i].latitude, 0);
            else
                appendWaypoint(points[i].longitude, points[i].latitude, 0, 0, 0);
        }
    };
    pushServices = push;
}

void resetProject() {
    freeAllTrackRecords();
    resetTracks();
    resetProjectDefaults();
    projectHeader.easyAssist = 0;
    projectHeader.frameRate = 25.0;
    recordUndo(kUndoClearHistory);
}

void BM_GpsImportCommand(benchmark::State& state) {
    trackFile();
    prepareShell();
    for (auto _ : state) {
        state.PauseTiming();
        resetProject();
        state.ResumeTiming();
        dispatchCommand(7010);
        if (trackCount(0) != kThinnedPoints) return state.SkipWithError("the route did not get the thinned track");
    }
    state.counters["waypoints"] = trackCount(0);
}
BENCHMARK(BM_GpsImportCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GpsReadOnly(benchmark::State& state) {
    const std::u16string path = utf8ToUtf16(trackFile());
    for (auto _ : state) {
        if (importGpsFile(path.c_str()) != 0) return state.SkipWithError("import failed");
        benchmark::DoNotOptimize(gpsPoints);
        freeGpsPoints();
    }
}
BENCHMARK(BM_GpsReadOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: OGR's GPX driver, every feature of the "track_points" layer and its point.
void BM_GdalOgrGpxTrackPoints(benchmark::State& state) {
    GDALAllRegister();
    const char* drivers[] = {"GPX", nullptr};
    int64_t points = 0;
    for (auto _ : state) {
        GDALDatasetH ds = GDALOpenEx(trackFile().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (!ds) return state.SkipWithError("GDAL cannot open the file");
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, "track_points");
        double sum = 0;
        points = 0;
        OGRFeatureH feature = nullptr;
        while (layer && (feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) sum += OGR_G_GetX(g, 0) + OGR_G_GetY(g, 0);
            ++points;
            OGR_F_Destroy(feature);
        }
        benchmark::DoNotOptimize(sum);
        GDALClose(ds);
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_GdalOgrGpxTrackPoints)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
