// recalculateAllTracks on a full project: ten routes of 2,500 waypoints and a
// manual camera track of 2,500 keys. The peer copies the same key channels
// once (the memory traffic a recalculation cannot avoid).
#include <benchmark/benchmark.h>

#include "project/project.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Fills the project's global track slots once, then times recalculateAllTracks over them; the peer
// benchmark copies the same slots whole as a yardstick. Both work on the shared trackSlots array,
// which buildProject fills by moving projectHeader.currentSlot from slot to slot. The route
// objects are empty placeholders with distinct non-null addresses and no Itinerary behind them, so
// nothing run here may dereference them.
struct FakeRoute {};
FakeRoute gRoutes[kRouteCount];

void buildProject() {
    setProjectServices(ProjectServices{});
    projectHeader.frameRate = 25.0;
    resetProjectDefaults();
    projectHeader.cameraMode = 1;
    for (int r = 0; r < kTrackSlotCount; ++r) {
        projectHeader.currentSlot = r;
        for (int i = 0; i < kMaxTrackPoints; ++i) {
            // The spread keeps tracks inside valid coordinates: route 9 starts near longitude -57
            // and ends near 167.9, latitude 62.
            const double lon = -120.0 + r * 7 + i * 0.09 + 0.01 * std::sin(i * 0.3);
            const double lat = -40.0 + r * 3 + i * 0.03;
            if (r == kCameraSlot) {
                cameraEditValues.longitude = lon;
                cameraEditValues.latitude = lat;
                // Coordinates and frame are set before the key call, whose arguments carry
                // neither; keys lie 10 frames apart, 0.4 s at 25 frames per second.
                currentFrame = i * 10;
                if (i == 0) insertCameraKey(0, 1, 0);
                else appendCameraKey(1, kTrackLength);
            } else if (i == 0) {
                insertWaypoint(0, lon, lat, 0);
            } else {
                appendWaypoint(lon, lat, i % 50 == 0 ? 1 : 0, 0, 0);
            }
            WaypointRecord* rec = trackRecord(r, i);
            // The last waypoint closes a stage too: 2,500 points give 101 stage ends, and point 25
            // gets duration 104.
            if (r != kCameraSlot && (i % 25 == 0 || i == kMaxTrackPoints - 1)) {
                rec->stageEnd = 1;
                rec->legDuration = 100 + i % 7;
            }
        }
        if (r < kRouteCount) {
            projectHeader.routeInUse[r] = 1;
            routeObjects[r] = reinterpret_cast<KST::Itinerary*>(&gRoutes[r]);
        }
    }
    projectHeader.currentSlot = 0;
}

void BM_recalculateAllTracks(benchmark::State& state) {
    buildProject();
    for (auto _ : state) {
        recalculateAllTracks();
        benchmark::DoNotOptimize(trackSlots[3].channels[7].keys[1234].time);
    }
    state.SetLabel("10 routes x 2500 points + 2500 camera keys");
}
BENCHMARK(BM_recalculateAllTracks)->Unit(benchmark::kMillisecond);

void BM_peerCopyKeyChannels(benchmark::State& state) {
    static std::vector<TrackSlot> copy(kTrackSlotCount);
    for (auto _ : state) {
        std::memcpy(copy.data(), trackSlots, sizeof(TrackSlot) * kTrackSlotCount);
        benchmark::DoNotOptimize(copy[3].channels[7].keys[1234].time);
    }
    state.SetLabel("memcpy of all 11 track slots (9.9 MB)");
}
BENCHMARK(BM_peerCopyKeyChannels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
