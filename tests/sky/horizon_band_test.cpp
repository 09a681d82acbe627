// Which ground the aerial perspective's horizon band can reach: every box
// said to be clear of it holds no point whose ray, placed as inScattering
// places it, has its view cosine within the band.
#include "sky/atmosphere/horizon_band.h"

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr double kA = 6378137.0, kE2 = 0.00669438;

osg::Vec3d onEllipsoid(double lonDeg, double latDeg, double heightM) {
    const double lon = lonDeg * kDeg, lat = latDeg * kDeg;
    const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
    return {(n + heightM) * std::cos(lat) * std::cos(lon), (n + heightM) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - kE2) + heightM) * std::sin(lat)};
}

// The ray's view cosine less the horizon's where inScattering compares them,
// for a fragment at `position` (world) of a height above the ellipsoid, both
// interpolated between vertices; NAN where it returns before.
double offTheHorizon(const KST::HorizonBandAir& air, const osg::Vec3d& position, double heightM) {
    osg::Vec3d point = position;
    point.normalize();
    point *= KST::kAtmosphereGroundRadiusM + heightM;
    osg::Vec3d view = point - air.camera;
    const double d = view.length();
    view /= d;
    double r = air.camera.length(), rMu = air.camera * view, mu = rMu / r;
    const double din = std::max(-rMu - std::sqrt(std::max(rMu * rMu - r * r + air.rt * air.rt, 0.0)), 0.0);
    if (din > 0.0 && din < d) {
        rMu += din;
        mu = rMu / air.rt;
        r = air.rt;
    }
    if (r > air.rt) return NAN;
    if (r < air.rg + 600.0) r = air.rg + 600.0;
    return mu + std::sqrt(1.0 - (air.rg / r) * (air.rg / r));
}

struct Case {
    const char* name;
    double lonDeg, latDeg, heightM;  // the camera above the model's ground
    double rg, rt;                   // the frame's radii of the air
    double boxDeg, spanDeg;          // boxes of this size out to this far from the camera's point
};

// The radii at the whole globe and near the ground (the two ends of the
// blend of the air with the camera's height), boxes of the sizes of the
// terrain's tiles at those heights.
const Case kCases[] = {
    {"whole globe", 10.0, 23.0, 1.4e7, 6360000.0, 6730000.0, 11.25, 180.0},
    {"from 2,000 km", -30.0, 60.0, 2.0e6, 6360000.0, 6730000.0, 5.625, 180.0},
    {"from 300 km", 140.0, -35.0, 3.0e5, 6364000.0, 6580000.0, 1.40625, 30.0},
    {"from 3 km", -9.3, 39.3, 3000.0, 6368000.0, 6430000.0, 0.0439453125, 3.0},
    {"from 50 m under a low air", 0.0, 0.0, 50.0, 6369800.0, 6430000.0, 0.001, 0.02},
};

constexpr int kSteps = 8;  // vertices along a box's edge
const double kHeights[] = {-20000.0, -3000.0, 0.0, 25.0};  // a skirt's foot to the boxes' top

KST::HorizonBandAir airOf(const Case& c) {
    KST::HorizonBandAir air;
    osg::Vec3d up = onEllipsoid(c.lonDeg, c.latDeg, 0.0);
    up.normalize();
    air.camera = up * (KST::kAtmosphereGroundRadiusM + c.heightM);
    air.rg = c.rg, air.rt = c.rt;
    return air;
}

// Every box said to be clear of the band holds no vertex and no point on a
// chord between neighbouring vertices (which bows off the box's parallels)
// whose ray comes into it; each case has boxes that do reach it.
TEST(HorizonBand, NoPointOfAClearBoxLiesInTheBand) {
    for (const Case& c : kCases) {
        const KST::HorizonBandAir air = airOf(c);
        int clear = 0, banded = 0, boxes = 0;
        double nearest = 1.0;
        const double south0 = std::max(-90.0, std::floor((c.latDeg - c.spanDeg) / c.boxDeg) * c.boxDeg);
        const double west0 = c.spanDeg >= 180.0 ? -180.0 : std::floor((c.lonDeg - c.spanDeg) / c.boxDeg) * c.boxDeg;
        for (double south = south0; south < std::min(90.0, c.latDeg + c.spanDeg); south += c.boxDeg)
            for (double west = west0; west < (c.spanDeg >= 180.0 ? 180.0 : c.lonDeg + c.spanDeg); west += c.boxDeg) {
                const double step = c.boxDeg / kSteps;
                KST::GroundBox box{west, south, west + c.boxDeg, south + c.boxDeg, 0.0, step};
                for (int i = 0; i <= kSteps; ++i)
                    for (int j = 0; j <= kSteps; ++j)
                        box.maxRadiusM = std::max(
                            box.maxRadiusM, onEllipsoid(west + step * i, south + step * j, kHeights[3]).length());
                const bool said = KST::groundClearOfHorizonBand(air, box);
                bool inBand = false;
                for (int i = 0; i <= kSteps; ++i)
                    for (int j = 0; j <= kSteps; ++j)
                        for (double h : kHeights) {
                            const osg::Vec3d vertex = onEllipsoid(west + step * i, south + step * j, h);
                            const osg::Vec3d next = onEllipsoid(west + step * std::min(i + 1, kSteps), south + step * j, h);
                            for (const osg::Vec3d& p : {vertex, (vertex + next) * 0.5}) {
                                const double off = offTheHorizon(air, p, h);
                                if (std::isnan(off)) continue;
                                inBand = inBand || std::abs(off) < KST::kHorizonBandEps;
                                if (said) nearest = std::min(nearest, std::abs(off));
                            }
                        }
                ++boxes;
                clear += said;
                banded += inBand;
                EXPECT_FALSE(said && inBand) << c.name << ": the box at " << west << ", " << south
                                             << " reaches the band";
            }
        std::printf("%s: %d of %d boxes clear, %d reach the band; nearest clear point %.4f off the horizon\n", c.name,
                    clear, boxes, banded, nearest);
        EXPECT_GT(banded, 0) << c.name << ": no box reaches the band (the case tests nothing)";
        EXPECT_GT(clear, 0) << c.name << ": no box clear";
    }
}

// The ground below the camera is clear of the band, the ground at its horizon
// is not; boxes it cannot judge are not.
TEST(HorizonBand, BelowTheCameraClearAtItsHorizonNot) {
    for (const Case& c : kCases) {
        const KST::HorizonBandAir air = airOf(c);
        const double top = onEllipsoid(c.lonDeg, c.latDeg, 0.0).length();
        const KST::GroundBox below{c.lonDeg - 0.001, c.latDeg - 0.001, c.lonDeg + 0.001, c.latDeg + 0.001, top, 0.001};
        EXPECT_TRUE(KST::groundClearOfHorizonBand(air, below)) << c.name;
        const KST::GroundBox world{-180.0, -90.0, 180.0, 90.0, kA + 9000.0, 11.25};
        EXPECT_FALSE(KST::groundClearOfHorizonBand(air, world)) << c.name;
        const KST::GroundBox empty{c.lonDeg, c.latDeg, c.lonDeg, c.latDeg, top, 0.0};
        EXPECT_FALSE(KST::groundClearOfHorizonBand(air, empty)) << c.name;
        KST::GroundBox higher = below;
        higher.maxRadiusM = top + c.heightM + 100.0;   // ground above the camera's height
        EXPECT_FALSE(KST::groundClearOfHorizonBand(air, higher)) << c.name;
    }
    KST::HorizonBandAir flat;
    flat.camera = osg::Vec3d(0.0, 0.0, 1000.0);   // the flat set-up's camera, near the centre
    flat.rg = 6360000.0, flat.rt = 6420000.0;
    EXPECT_FALSE(KST::groundClearOfHorizonBand(flat, {0.0, 0.0, 1.0, 1.0, kA}));
}

}  // namespace
