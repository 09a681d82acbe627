// Route-line geometry: 10 routes of 2,500 waypoints sampled, their line
// points built, their lines drawn as curve points of route objects and
// instanced (rebuildLine); and one frame of a route's line faded by route
// time. Each beside a plain osg::Geometry line strip of the same vertex count,
// built and recoloured in the same run.
#include "maps/routeline/routeline.h"
#include "project/project.h"
#include "scene/routes/itinerary.h"
#include "scene/routes/itinerary_services.h"
#include "tests/maps/route_fixtures.h"

#include <benchmark/benchmark.h>

#include <osg/CoordinateSystemNode>
#include <osg/Geometry>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRoutes = 10;

// A winding route of 2,500 waypoints over about 300 km.
void windingRoute(int r) {
    std::vector<kst_test::RouteKey> keys;
    for (int i = 0; i < kMaxTrackPoints; ++i) {
        const double t = double(i) / (kMaxTrackPoints - 1);
        keys.push_back({t * kTrackLength, 5 + r * 0.5 + 2.5 * t + 0.05 * std::sin(i * 0.37),
                        45 + 0.8 * std::sin(t * 6.28) + 0.04 * std::cos(i * 0.21)});
    }
    kst_test::setRoute(r, keys);
}

struct RouteScene {
    RouteScene() {
        // One style node per variant, as the project's style tables hold them:
        // a line of more than 16,000 points spreads over several instance textures.
        for (int variant = 0; variant < kStyleVariants; ++variant) {
            KST::ItineraryStyle band;
            band.sides = 1;
            band.patternWhite = 1;
            band.ownerTag = variant + 1;
            styles.push_back(KST::buildItineraryStyle(band, variant));
        }
        for (int i = 0; i < kStyleTableSize; ++i) travelStyles[i] = styles[size_t(i / kRouteLineSlots % kStyleVariants)];
        for (int i = 0; i < kRouteCount; ++i) defaultRouteStyles[i] = styles[0];
        KST::installItineraryCurveOps();
        for (int r = 0; r < kRoutes; ++r) {
            routes.emplace_back(new KST::Itinerary(nullptr));
            routes.back()->buildNode();
            windingRoute(r);
        }
        routeLineSettings.lineLodMaxLevel = 0;  // every route-line point drawn
    }
    int buildAll() {
        int points = 0;
        samplingMs = pointsMs = drawMs = rebuildMs = 0;
        using Clock = std::chrono::steady_clock;
        auto lap = [last = Clock::now()](double& ms) mutable {
            const Clock::time_point now = Clock::now();
            ms += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        };
        for (int r = 0; r < kRoutes; ++r) {
            projectHeader.currentSlot = r;
            invalidateRouteGeometry();
            double invalidateMs = 0;
            lap(invalidateMs);
            sampleRoutePath();
            lap(samplingMs);
            buildRouteLinePoints();
            lap(pointsMs);
            trackTime[r] = kTrackLength;
            buildRouteCurve(routes[size_t(r)].get(), 0, kTrackLength, 0);
            lap(drawMs);
            routes[size_t(r)]->rebuildLine();
            lap(rebuildMs);
            points += routes[size_t(r)]->getCurvePointCount();
        }
        return points;
    }
    std::vector<KST::Itinerary::StyleImplementation*> styles;
    std::vector<std::unique_ptr<KST::Itinerary>> routes;
    // Time of each part of the last buildAll, ms.
    double samplingMs = 0, pointsMs = 0, drawMs = 0, rebuildMs = 0;
};

RouteScene& scene() {
    static RouteScene s;
    return s;
}

// Curve points of all routes, measured once: the peer draws as many vertices.
int curvePointsPerBuild() {
    static const int points = scene().buildAll();
    return points;
}

void BM_RouteLineGeometry(benchmark::State& state) {
    RouteScene& s = scene();
    int points = 0;
    for (auto _ : state) points = s.buildAll();
    state.counters["curve_points"] = points;
    state.counters["sampling_ms"] = s.samplingMs;
    state.counters["points_ms"] = s.pointsMs;
    state.counters["draw_ms"] = s.drawMs;
    state.counters["rebuild_ms"] = s.rebuildMs;
}
BENCHMARK(BM_RouteLineGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: one line strip per route with the same vertices in all, placed
// on the ellipsoid and coloured.
void BM_PlainLineStripGeometry(benchmark::State& state) {
    const int total = curvePointsPerBuild();
    const int perRoute = total / kRoutes;
    osg::ref_ptr<osg::EllipsoidModel> ellipsoid = new osg::EllipsoidModel;
    std::vector<osg::ref_ptr<osg::Geometry>> strips(kRoutes);
    for (auto _ : state) {
        for (int r = 0; r < kRoutes; ++r) {
            osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
            osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(size_t(perRoute));
            osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array(size_t(perRoute));
            for (int i = 0; i < perRoute; ++i) {
                const double t = double(i) / perRoute;
                double x, y, z;
                ellipsoid->convertLatLongHeightToXYZ(osg::DegreesToRadians(45 + 0.8 * std::sin(t * 6.28)),
                                                     osg::DegreesToRadians(5 + r * 0.5 + 2.5 * t), 0, x, y, z);
                (*v)[size_t(i)].set(float(x), float(y), float(z));
                (*c)[size_t(i)].set(1, 1, 0, 1);
            }
            g->setVertexArray(v.get());
            g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
            g->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, perRoute));
            strips[size_t(r)] = g;
        }
        benchmark::DoNotOptimize(strips.data());
    }
    state.counters["vertices"] = perRoute * kRoutes;
}
BENCHMARK(BM_PlainLineStripGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();

// Route 0 current, its line faded by route time over 20 % of the route.
RouteScene& fadedRouteZero() {
    RouteScene& s = scene();
    curvePointsPerBuild();
    projectHeader.currentSlot = 0;
    routeLineSettings.lineProgressionMode = 2;
    routeLineSettings.lineFadeLength = 20;
    return s;
}

// One frame of route 0's line faded by route time, the clock moving on.
void BM_TimedFadeFrame(benchmark::State& state) {
    RouteScene& s = fadedRouteZero();
    double clock = 8000;
    int points = 0;
    for (auto _ : state) {
        clock = clock >= 18000 ? 8000 : clock + 7;
        buildRouteCurveTimed(s.routes[0].get(), 0, clock);
        s.routes[0]->rebuildLine();
        points = s.routes[0]->getCurvePointCount();
    }
    routeLineSettings.lineProgressionMode = 0;
    state.counters["curve_points"] = points;
}
BENCHMARK(BM_TimedFadeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: a line strip of as many vertices recoloured by the same fade.
void BM_PlainLineStripRecolour(benchmark::State& state) {
    RouteScene& s = fadedRouteZero();
    buildRouteCurveTimed(s.routes[0].get(), 0, 13000);
    routeLineSettings.lineProgressionMode = 0;
    const int n = s.routes[0]->getCurvePointCount();
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(size_t(n));
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array(size_t(n));
    g->setVertexArray(v.get());
    g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, n));
    double clock = 8000;
    for (auto _ : state) {
        clock = clock >= 18000 ? 8000 : clock + 7;
        const double fade = 4000;
        for (int i = 0; i < n; ++i) {
            const double behind = clock - double(i) * kTrackLength / n;
            (*c)[size_t(i)].set(1, 1, 0, float(std::clamp((fade - behind) / fade, 0.0, 1.0)));
        }
        c->dirty();
        g->dirtyBound();
        benchmark::DoNotOptimize(c->getDataPointer());
    }
    state.counters["vertices"] = n;
}
BENCHMARK(BM_PlainLineStripRecolour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
