// Sampling one route of 2,500 keys at every whole track time (20,001 steps)
// with easing: the work the route-line sampler does after every edit. The
// reference does the same sampling with Boost.Math's cubic Hermite
// interpolator (binary-searched segments), the same easing law and the same
// Catmull-Rom tangents.
#include <benchmark/benchmark.h>

#include "animation/animation.h"

#include <boost/math/interpolators/cubic_hermite.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kKeys = 2500;
constexpr int kSteps = 20001;

// A wavy route with uneven spacing and a stopover (ease 50 %) every 50 points.
void buildRoute() {
    freeAllTrackRecords();
    std::memset(trackSlots, 0, sizeof trackSlots);
    projectHeader.currentSlot = 0;
    std::vector<double> dist(kKeys, 0.0);
    for (int i = 1; i < kKeys; ++i) dist[i] = dist[i - 1] + 1.0 + 0.5 * std::sin(i * 0.37);
    for (int c = 0; c < kKeyChannelCount; ++c) trackSlots[0].channels[c].count = kKeys;
    for (int i = 0; i < kKeys; ++i) {
        const double pos = dist[i] / dist[kKeys - 1] * kTrackLength;
        for (int c = 0; c < kKeyChannelCount; ++c) trackSlots[0].channels[c].keys[i].time = pos;
        trackSlots[0].channels[kChLongitude].keys[i].value = -30 + i * 0.02 + std::sin(i * 0.1);
        trackSlots[0].channels[kChLatitude].keys[i].value = 40 + std::cos(i * 0.07);
        pointPositions[0][i] = pos;
        WaypointRecord* r = newWaypointRecord();
        r->pointKind = (i % 50 == 0 || i == kKeys - 1) ? 1 : 0;
        r->easeIn = r->easeOut = 50;
        waypointRecords[i] = r;
    }
}

void BM_SampleRouteWithEasing(benchmark::State& state) {
    buildRoute();
    double sink = 0;
    for (auto _ : state) {
        for (int t = 0; t < kSteps; ++t) {
            trackTime[0] = t;
            easeRouteTime();
            sink += evalRouteChannel(kChLongitude) + evalRouteChannel(kChLatitude);
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// Catmull-Rom tangents of the track's keys (the smooth kind of the key channels).
std::vector<double> tangents(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> d(x.size());
    const size_t n = x.size();
    d[0] = (y[1] - y[0]) / (x[1] - x[0]);
    d[n - 1] = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
    for (size_t i = 1; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i - 1]) / (x[i + 1] - x[i - 1]);
    return d;
}

void BM_SampleRouteBoostHermite(benchmark::State& state) {
    buildRoute();
    std::vector<double> x(kKeys), lon(kKeys), lat(kKeys), stops;
    for (int i = 0; i < kKeys; ++i) {
        x[i] = pointPositions[0][i];
        lon[i] = trackSlots[0].channels[kChLongitude].keys[i].value;
        lat[i] = trackSlots[0].channels[kChLatitude].keys[i].value;
        if (trackRecord(0, i)->pointKind == 1) stops.push_back(x[i]);
    }
    std::vector<double> dLon = tangents(x, lon), dLat = tangents(x, lat);
    using boost::math::interpolators::cubic_hermite;
    cubic_hermite<std::vector<double>> splineLon(std::vector<double>(x), std::move(lon), std::move(dLon));
    cubic_hermite<std::vector<double>> splineLat(std::move(x), std::move(lat), std::move(dLat));
    double sink = 0;
    for (auto _ : state) {
        for (int t = 0; t < kSteps; ++t) {
            const double q = t == kTrackLength ? t - 1 : t;
            auto it = std::upper_bound(stops.begin(), stops.end(), q);
            const EaseSpan span{*(it - 1), it == stops.end() ? stops.back() : *it, 50, 50};
            const double u = easeTimeInSpan(t, span);   // key times equal positions here
            sink += splineLon(u) + splineLat(u);
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

}  // namespace

BENCHMARK(BM_SampleRouteWithEasing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleRouteBoostHermite)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
