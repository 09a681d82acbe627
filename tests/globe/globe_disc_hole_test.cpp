// The rows of the view a sphere about the origin covers, against the rays of
// every pixel corner inside them tested apart, in eye coordinates, and the
// pieces of the view they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include <osg/Matrixd>
#include <osg/Vec4d>

#include "globe/globe_disc_depth.h"

namespace {

constexpr double kRadius = 6.16e6;   // the disc's sphere, 0.97 of the polar radius
constexpr int kWidth = 1280, kHeight = 720;

struct BoxCase {
    const char* what;
    double eye[3], target[3];
    double fovyDeg, zNear, zFar;
    double leastShare;   // of the covered pixels of the view the rows hold (0: none found)
};

const BoxCase kCases[] = {
    {"whole globe ahead", {0, -2.04e7, 0}, {0, 0, 0}, 30, 1e5, 1e8, 0.92},
    {"whole globe off-centre", {0, -2.0e7, 0}, {4.0e6, 0, 2.5e6}, 30, 1e5, 1e8, 0.92},
    {"globe across the right edge", {0, -1.6e7, 0}, {-9.0e6, 0, 0}, 30, 1e5, 1e8, 0.92},
    {"globe larger than the view", {0, -8.5e6, 0}, {0, 0, 0}, 30, 1e5, 1e8, 0.95},
    {"horizon from low", {0, 0, 6.5e6}, {0, 3.0e6, 5.8e6}, 30, 1e3, 1e8, 0.92},
    // The sphere's centre on the view millions of pixels off it, or at no finite point.
    {"centre nearly in the eye's plane", {0, 0, 6.5e6}, {0, 3.0e6, 6.5e6 - 10.0}, 30, 1e3, 1e8, 0.0},
    {"centre in the eye's plane", {0, 0, 6.5e6}, {0, 3.0e6, 6.5e6}, 30, 1e3, 1e8, 0.0},
    {"far plane across the sphere", {0, -2.04e7, 0}, {0, 0, 0}, 30, 1e5, 1.6e7, 0.85},
    {"far plane before the sphere", {0, -2.04e7, 0}, {0, 0, 0}, 30, 1e5, 1.3e7, 0.0},
    {"near plane into the sphere", {0, -6.3e6, 0}, {0, 0, 0}, 30, 2.0e5, 1e8, 0.0},
    {"sphere behind the eye", {0, -2.04e7, 0}, {0, -4.0e7, 0}, 30, 1e5, 1e8, 0.0},
    {"globe beside the view", {0, -2.04e7, 0}, {3.0e7, 0, 0}, 30, 1e5, 1e8, 0.0},
};

struct Frame {
    osg::Matrixd view, projection;
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    osg::Vec3d centre;   // the sphere's centre in eye coordinates
};

Frame frameOf(const BoxCase& c) {
    Frame f;
    f.view = osg::Matrixd::lookAt(osg::Vec3d(c.eye[0], c.eye[1], c.eye[2]),
                                  osg::Vec3d(c.target[0], c.target[1], c.target[2]), osg::Vec3d(0, 0, 1));
    f.projection = osg::Matrixd::perspective(c.fovyDeg, double(kWidth) / kHeight, c.zNear, c.zFar);
    f.projection.getFrustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    f.centre = osg::Vec3d() * f.view;
    return f;
}

// The ray through window point (x, y) meets the sphere in front of the eye,
// its first point nearer than the far plane.
bool covered(const Frame& f, double x, double y) {
    osg::Vec3d d(f.left + (f.right - f.left) * x / kWidth, f.bottom + (f.top - f.bottom) * y / kHeight, -f.zNear);
    d.normalize();
    const double along = f.centre * d;
    const double discriminant = along * along - f.centre.length2() + kRadius * kRadius;
    if (along <= 0.0 || discriminant < 0.0) return false;
    const double t = along - std::sqrt(discriminant);
    return t * -d.z() < f.zFar;
}

// Every pixel corner in the rows looks at the sphere, the rows lie in the
// view on whole blocks of 4 x 4 pixels without overlapping, and they hold
// nearly all of the view's covered pixels (counted at their centres).
TEST(GlobeDiscHole, EveryPointOfTheRowsLooksAtTheSphere) {
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const Frame f = frameOf(c);
        const std::vector<KST::PixelBox> rows =
            KST::sphereCoveredRows(f.view, f.projection, 0, 0, kWidth, kHeight, kRadius);
        if (c.leastShare == 0.0) {
            EXPECT_TRUE(rows.empty()) << rows.size() << " rows";
            continue;
        }
        ASSERT_FALSE(rows.empty());
        int outside = 0, below = 0;
        double inRows = 0;
        for (const KST::PixelBox& row : rows) {
            EXPECT_GT(row.width, 0);
            EXPECT_GT(row.height, 0);
            EXPECT_GE(row.x, 0);
            EXPECT_GE(row.y, below);
            EXPECT_LE(row.x + row.width, kWidth);
            EXPECT_LE(row.y + row.height, kHeight);
            for (int v : {row.x, row.y, row.width, row.height}) EXPECT_EQ(v % 4, 0) << "off the blocks";
            below = row.y + row.height;
            inRows += double(row.width) * row.height;
            for (int y = row.y; y <= row.y + row.height; ++y)
                for (int x = row.x; x <= row.x + row.width; ++x) outside += !covered(f, x, y);
        }
        EXPECT_EQ(outside, 0);
        double coveredPixels = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) coveredPixels += covered(f, x + 0.5, y + 0.5);
        const double share = inRows / coveredPixels;
        std::printf("%s: %zu rows, %.3f of the %.0f covered pixels\n", c.what, rows.size(), share, coveredPixels);
        EXPECT_GE(share, c.leastShare);
    }
}

// The pieces around the rows and the rows themselves cover every pixel of
// the viewport once, and no piece is empty.
TEST(GlobeDiscHole, PiecesAroundTheRowsTileTheViewport) {
    using Rows = std::vector<KST::PixelBox>;
    const struct {
        const char* what;
        int x, y, width, height;
        Rows rows;
        size_t pieces;
    } kTilings[] = {
        {"no rows", 0, 0, 64, 48, {}, 1},
        {"one row inside", 0, 0, 64, 48, {{8, 16, 32, 16}}, 4},
        {"rows with a gap", 0, 0, 64, 64, {{8, 0, 32, 16}, {4, 16, 40, 16}, {16, 48, 8, 16}}, 7},
        {"rows across the view", 0, 0, 64, 48, {{0, 16, 64, 16}, {0, 32, 64, 16}}, 1},
        {"rows in an offset viewport", 100, 40, 64, 48, {{104, 40, 16, 16}, {100, 56, 64, 16}}, 3},
    };
    for (const auto& t : kTilings) {
        SCOPED_TRACE(t.what);
        const Rows pieces = KST::piecesAroundRows(t.rows, t.x, t.y, t.width, t.height);
        EXPECT_EQ(pieces.size(), t.pieces);
        std::vector<int> times(size_t(t.width) * t.height, 0);
        for (const Rows* boxes : {&t.rows, &pieces})
            for (const KST::PixelBox& b : *boxes) {
                EXPECT_GT(b.width, 0);
                EXPECT_GT(b.height, 0);
                for (int y = b.y; y < b.y + b.height; ++y)
                    for (int x = b.x; x < b.x + b.width; ++x) {
                        ASSERT_TRUE(x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height)
                            << "(" << x << ", " << y << ") outside the viewport";
                        ++times[size_t(y - t.y) * t.width + (x - t.x)];
                    }
            }
        EXPECT_EQ(std::count(times.begin(), times.end(), 1), long(times.size()));
    }
}

// The view from an eye towards a target, 30 degrees high, with its near plane.
Frame frameFrom(const double eye[3], const double target[3], double zNear) {
    return frameOf(BoxCase{"", {eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]}, 30, zNear, 1e9, 0.0});
}

// Every whole degree of latitude and longitude on the sphere of `radius` about the origin.
template <class Visit>
void everyDegreeOnSphere(double radius, Visit visit) {
    for (int lat = -89; lat <= 89; ++lat)
        for (int lon = 0; lon < 360; ++lon) {
            const double phi = osg::DegreesToRadians(double(lat)), lambda = osg::DegreesToRadians(double(lon));
            visit(osg::Vec3d(radius * std::cos(phi) * std::cos(lambda), radius * std::cos(phi) * std::sin(lambda),
                             radius * std::sin(phi)),
                  lat, lon);
        }
}

// The ray through window point (x, y) meets the ball of `radius` before `distance`.
bool meetsBallBefore(const Frame& f, double radius, double x, double y, double distance) {
    osg::Vec3d d(f.left + (f.right - f.left) * x / kWidth, f.bottom + (f.top - f.bottom) * y / kHeight, -f.zNear);
    d.normalize();
    const double along = f.centre * d;
    const double discriminant = along * along - f.centre.length2() + radius * radius;
    return along > 0.0 && discriminant >= 0.0 && along - std::sqrt(discriminant) < distance;
}

// Every sample of the pixel of eye point p (its corners a pixel away) looks
// along a ray that meets the ball of `radius` before p.
bool samplesBehindBall(const Frame& f, double radius, const osg::Vec3d& p) {
    if (p.z() >= -f.zNear) return false;
    const double x = (p.x() / -p.z() * f.zNear - f.left) / (f.right - f.left) * kWidth;
    const double y = (p.y() / -p.z() * f.zNear - f.bottom) / (f.top - f.bottom) * kHeight;
    for (double dx : {-1.0, 1.0})
        for (double dy : {-1.0, 1.0})
            if (!meetsBallBefore(f, radius, x + dx, y + dy, p.length())) return false;
    return true;
}

// A shell about the globe cut by the plane behind the ball inside the disc:
// every point of the shell from a face's length before the plane on lies
// where each sample of its pixel (its corners a pixel away) looks along a ray
// that meets the ball before it, and the plane cuts most of the far side
// seen past the globe from afar; where the near plane could reach the ball
// or the eye is too low for such a plane, there is none.
TEST(GlobeDiscHole, ShellCutBehindTheBallCoversOnlySamplesBehindIt) {
    constexpr double kBall = kRadius * 0.99;
    const KST::ShellReach shell{6.40e6, 6.45e6, 7.2e5};
    struct CutCase {
        const char* what;
        double eye[3], target[3];
        double zNear;
        double leastShare;   // of the shell's far side the plane cuts (0: no plane)
    };
    const CutCase kCuts[] = {
        {"whole globe ahead", {0, -2.04e7, 0}, {0, 0, 0}, 1e5, 0.45},
        {"whole globe off-centre", {0, -2.0e7, 0}, {4.0e6, 0, 2.5e6}, 1e5, 0.45},
        {"globe across the edge", {0, -1.6e7, 0}, {-9.0e6, 0, 0}, 1e5, 0.5},
        {"farther out", {1.5e7, -4.0e7, 1.0e7}, {0, 0, 0}, 1e5, 0.4},
        {"8000 km up", {0, -1.44e7, 0}, {0, 0, 0}, 1e5, 0.55},
        {"horizon from low", {0, 0, 6.5e6}, {0, 3.0e6, 5.8e6}, 1e3, 0.7},
        {"within the shell", {0, 0, 6.42e6}, {0, 3.0e6, 6.2e6}, 1e2, 0.7},
        {"far from the ball, nearly grazing it", {0, -1.0e8, 0}, {6.5e6, 0, 0}, 1e5, 0.33},
        {"near plane into the ball", {0, -2.04e7, 0}, {0, 0, 0}, 1.5e7, 0.0},
        {"ball behind the eye", {0, -2.04e7, 0}, {0, -4.0e7, 0}, 1e5, 0.0},
    };
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.what);
        const Frame f = frameFrom(c.eye, c.target, c.zNear);
        osg::Vec4d plane;
        const bool cut = KST::cutBehindSphere(f.view, f.projection, kWidth, kHeight, kBall, shell, plane);
        if (c.leastShare == 0.0) {
            EXPECT_FALSE(cut);
            continue;
        }
        ASSERT_TRUE(cut);
        const osg::Vec3d eye(c.eye[0], c.eye[1], c.eye[2]);
        int farSide = 0, cutOff = 0, exposed = 0;
        for (double radius : {shell.innermost, 0.5 * (shell.innermost + shell.outermost), shell.outermost})
            everyDegreeOnSphere(radius, [&](const osg::Vec3d& world, int, int) {
                const bool far = (world - eye) * world > 0.0;   // its ray leaves the sphere there
                const osg::Vec3d p = world * f.view;
                const double kept = plane.x() * p.x() + plane.y() * p.y() + plane.z() * p.z() + plane.w();
                if (far) ++farSide, cutOff += kept < 0.0;
                if (kept > shell.longestEdge || p.z() >= -f.zNear) return;
                exposed += !samplesBehindBall(f, kBall, p);
            });
        const double share = double(cutOff) / farSide;
        std::printf("%s: the plane cuts %.3f of the shell's far side\n", c.what, share);
        EXPECT_EQ(exposed, 0);
        EXPECT_GE(share, c.leastShare);
    }
}

// The points the ball hides from the eye: every point in view the region
// holds looks along a ray whose samples (a pixel away either way) meet the ball before
// it, and so does every point of a segment between two of them (the region
// is convex: a face with its corners in it lies behind the ball whole); from
// afar it holds most of the ball's far side and of a shell's far side about
// it, and none of its near side; where the near plane could reach the ball,
// or the ball lies behind the eye, there is none.
TEST(GlobeDiscHole, PointsBehindTheBallLookAtItAndHoldMostOfItsFarSide) {
    constexpr double kBall = kRadius * 0.99;
    struct HiddenCase {
        const char* what;
        double eye[3], target[3];
        double zNear;
        double leastShare;   // of the far side of a shell 4 % outside the ball held (0: no region)
    };
    const HiddenCase kHidden[] = {
        {"whole globe ahead", {0, -2.04e7, 0}, {0, 0, 0}, 1e5, 0.8},
        {"whole globe off-centre", {0, -2.0e7, 0}, {4.0e6, 0, 2.5e6}, 1e5, 0.8},
        {"globe across the edge", {0, -1.6e7, 0}, {-9.0e6, 0, 0}, 1e5, 0.6},
        {"farther out", {1.5e7, -4.0e7, 1.0e7}, {0, 0, 0}, 1e5, 0.85},
        {"8000 km up", {0, -1.44e7, 0}, {0, 0, 0}, 1e5, 0.7},
        {"horizon from low", {0, 0, 6.5e6}, {0, 3.0e6, 5.8e6}, 1e3, 0.05},
        {"near plane into the ball", {0, -2.04e7, 0}, {0, 0, 0}, 1.5e7, 0.0},
        {"ball behind the eye", {0, -2.04e7, 0}, {0, -4.0e7, 0}, 1e5, 0.0},
    };
    for (const HiddenCase& c : kHidden) {
        SCOPED_TRACE(c.what);
        const Frame f = frameFrom(c.eye, c.target, c.zNear);
        KST::PointsBehindSphere behind;
        const bool any = behind.of(f.view, f.projection, kWidth, kHeight, kBall);
        if (c.leastShare == 0.0) {
            EXPECT_FALSE(any);
            continue;
        }
        ASSERT_TRUE(any);
        const osg::Vec3d eye(c.eye[0], c.eye[1], c.eye[2]);
        const auto hiddenWhole = [&](const osg::Vec3d& p) { return samplesBehindBall(f, kBall, p); };
        // Whether an eye point lies in the view, where the renderer could draw it.
        const auto inView = [&](const osg::Vec3d& p) {
            if (p.z() >= -f.zNear) return false;
            const double x = (p.x() / -p.z() * f.zNear - f.left) / (f.right - f.left) * kWidth;
            const double y = (p.y() / -p.z() * f.zNear - f.bottom) / (f.top - f.bottom) * kHeight;
            return x >= 0.0 && x <= kWidth && y >= 0.0 && y <= kHeight;
        };
        int farSide = 0, held = 0, exposed = 0, nearHeld = 0;
        std::vector<osg::Vec3d> heldPoints;
        for (double radius : {kBall, kBall * 1.04})
            everyDegreeOnSphere(radius, [&](const osg::Vec3d& world, int lat, int lon) {
                const bool far = (world - eye) * world > 0.0;   // its ray leaves the sphere there
                const osg::Vec3d p = world * f.view;
                if (radius > kBall && far) {
                    // The shell's far side in front of the ball's outline: its rays meet the ball.
                    const osg::Vec3d d = p / p.length();
                    const double along = f.centre * d;
                    if (along * along - f.centre.length2() + kBall * kBall >= 0.0) ++farSide, held += behind.hides(p);
                }
                if (!behind.hides(p) || !inView(p)) return;
                if (radius == kBall && !far) ++nearHeld;
                exposed += !hiddenWhole(p);
                if (heldPoints.size() < 4000 && (lat + lon) % 7 == 0) heldPoints.push_back(p);
            });
        // Segments between held points stay hidden.
        int segmentsExposed = 0;
        for (size_t i = 0; i + 1 < heldPoints.size(); i += 2)
            for (double t : {0.25, 0.5, 0.75})
                if (const osg::Vec3d q = heldPoints[i] * (1.0 - t) + heldPoints[i + 1] * t; inView(q))
                    segmentsExposed += !hiddenWhole(q);
        const double share = farSide ? double(held) / farSide : 0.0;
        std::printf("%s: the region holds %.3f of the shell's far side before the ball\n", c.what, share);
        EXPECT_EQ(exposed, 0);
        EXPECT_EQ(segmentsExposed, 0);
        EXPECT_EQ(nearHeld, 0);
        EXPECT_GE(share, c.leastShare);
    }
}

// Whether p lies inside the polygon of the outline's corners (each corner's
// ray from the centre bounds a triangle with the next).
bool insideOutline(const KST::SphereOutline& o, const osg::Vec2d& p) {
    const auto side = [](const osg::Vec2d& a, const osg::Vec2d& b, const osg::Vec2d& q) {
        return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
    };
    for (size_t i = 0; i < o.corners.size(); ++i) {
        const osg::Vec2d& a = o.corners[i];
        const osg::Vec2d& b = o.corners[(i + 1) % o.corners.size()];
        if (side(o.centre, a, p) >= 0.0 && side(a, b, p) >= 0.0 && side(b, o.centre, p) >= 0.0) return true;
    }
    return false;
}

// The outline of the sphere's covered points: every pixel centre inside its
// polygon looks at the sphere, the polygon holds nearly all of the view's
// covered pixels, and its corners lie within the viewport on their rays at
// equal steps counter-clockwise. Where the centre's image lies off the view
// (or at no finite point), the near plane could cut the sphere, the far
// plane lies before it or the sphere lies behind the eye, there is none.
TEST(GlobeDiscHole, OutlineLooksAtTheSphereAndHoldsNearlyAllOfIt) {
    const struct {
        const char* what;
        double leastShare;   // of the covered pixels of the view the polygon holds (0: no outline)
    } kOutlines[] = {
        {"whole globe ahead", 0.995},          {"whole globe off-centre", 0.995},
        {"globe across the right edge", 0.0},  {"globe larger than the view", 0.99},
        {"horizon from low", 0.0},             {"centre nearly in the eye's plane", 0.0},
        {"centre in the eye's plane", 0.0},    {"far plane across the sphere", 0.9},
        {"far plane before the sphere", 0.0},  {"near plane into the sphere", 0.0},
        {"sphere behind the eye", 0.0},        {"globe beside the view", 0.0},
    };
    static_assert(std::size(kOutlines) == std::size(kCases), "one outline for each view");
    constexpr int kCorners = 96;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const BoxCase& c = kCases[i];
        SCOPED_TRACE(c.what);
        ASSERT_STREQ(kOutlines[i].what, c.what);
        const Frame f = frameOf(c);
        const KST::SphereOutline o =
            KST::sphereCoveredOutline(f.view, f.projection, 0, 0, kWidth, kHeight, kRadius, kCorners);
        if (kOutlines[i].leastShare == 0.0) {
            EXPECT_TRUE(o.corners.empty()) << o.corners.size() << " corners";
            continue;
        }
        ASSERT_EQ(o.corners.size(), size_t(kCorners));
        for (size_t k = 0; k < o.corners.size(); ++k) {
            const osg::Vec2d d = o.corners[k] - o.centre;
            EXPECT_NEAR(std::atan2(d.y(), d.x()), std::remainder(2.0 * osg::PI * k / kCorners, 2.0 * osg::PI), 1e-9);
            EXPECT_GE(o.corners[k].x(), -1e-9);
            EXPECT_LE(o.corners[k].x(), kWidth + 1e-9);
            EXPECT_GE(o.corners[k].y(), -1e-9);
            EXPECT_LE(o.corners[k].y(), kHeight + 1e-9);
        }
        int outside = 0;
        double coveredPixels = 0, held = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool in = insideOutline(o, osg::Vec2d(x + 0.5, y + 0.5));
                const bool looks = covered(f, x + 0.5, y + 0.5);
                outside += in && !looks;
                held += in;
                coveredPixels += looks;
            }
        const double share = held / coveredPixels;
        std::printf("%s: the outline holds %.4f of the %.0f covered pixels\n", c.what, share, coveredPixels);
        EXPECT_EQ(outside, 0);
        EXPECT_GE(share, kOutlines[i].leastShare);
    }
}

// The triangles around an outline cover every point of the box outside its
// polygon once and none inside it (points off the pixel lattice, where no
// edge runs), wind counter-clockwise and add up to the box less the polygon.
TEST(GlobeDiscHole, TrianglesAroundTheOutlineCoverTheRestOfTheBoxOnce) {
    const auto ring = [](double cx, double cy, double rx, double ry, int n, double box) {
        KST::SphereOutline o;
        o.centre.set(cx, cy);
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * osg::PI * k / n;
            const double dx = std::cos(a), dy = std::sin(a);
            // An ellipse cut by the box, as the outline's rays stop at its edge.
            double t = 1.0 / std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
            if (dx > 0) t = std::min(t, (box - cx) / dx);
            if (dx < 0) t = std::min(t, -cx / dx);
            if (dy > 0) t = std::min(t, (box - cy) / dy);
            if (dy < 0) t = std::min(t, -cy / dy);
            o.corners.emplace_back(cx + dx * t, cy + dy * t);
        }
        return o;
    };
    constexpr double kBox = 64.0;
    const struct {
        const char* what;
        KST::SphereOutline outline;
    } kRings[] = {
        {"disc in the middle", ring(32, 32, 20, 20, 96, kBox)},
        {"off-centre ellipse", ring(20, 41, 15, 9, 24, kBox)},
        {"triangle", ring(30, 30, 10, 10, 3, kBox)},
        {"cut by the box's edges", ring(40, 30, 40, 28, 64, kBox)},
        {"nearly the whole box", ring(32, 32, 200, 200, 16, kBox)},
    };
    const auto side = [](const osg::Vec2d& a, const osg::Vec2d& b, const osg::Vec2d& q) {
        return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
    };
    for (const auto& r : kRings) {
        SCOPED_TRACE(r.what);
        const std::vector<osg::Vec2d> t = KST::trianglesAroundOutline(r.outline, 0, 0, kBox, kBox);
        ASSERT_EQ(t.size() % 3, 0u);
        double area = 0.0;
        for (size_t i = 0; i < t.size(); i += 3) {
            const double a = side(t[i], t[i + 1], t[i + 2]) / 2.0;
            EXPECT_GE(a, -1e-9) << "triangle " << i / 3 << " winds clockwise";
            area += a;
        }
        double polygon = 0.0;
        for (size_t k = 0; k < r.outline.corners.size(); ++k)
            polygon += side(r.outline.centre, r.outline.corners[k],
                            r.outline.corners[(k + 1) % r.outline.corners.size()]) / 2.0;
        EXPECT_NEAR(area, kBox * kBox - polygon, 1e-6 * kBox * kBox);
        int wrong = 0;
        for (double y = 0.123; y < kBox; y += 0.25)
            for (double x = 0.071; x < kBox; x += 0.25) {
                const osg::Vec2d q(x, y);
                int times = 0;
                for (size_t i = 0; i < t.size(); i += 3)
                    times += side(t[i], t[i + 1], q) > 0.0 && side(t[i + 1], t[i + 2], q) > 0.0 &&
                             side(t[i + 2], t[i], q) > 0.0;
                wrong += times != (insideOutline(r.outline, q) ? 0 : 1);
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(KST::trianglesAroundOutline(KST::SphereOutline{}, 0, 0, kBox, kBox).empty());
}

}  // namespace
