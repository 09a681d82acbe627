// The rows of the view that the globe's disc covers in depth, and the
// drawing of the Milky Way around them. The Milky Way is drawn at the far
// depth behind the disc: inside the disc's outline every sample of it fails
// the depth test. A software renderer drawing into a multisample target
// (llvmpipe) makes no early exit for a block of fragments whose samples all
// failed that test: it shades the block anyway, so the panorama's ray and
// lookup ran for every pixel of the disc. Drawn in the pieces of the viewport
// beside and between the covered rows (a scissor each), it shades none of
// them, and every sample outside them is drawn as before, so the picture is
// the same. Rows of whole blocks follow the disc's round outline (one box
// inside it would leave a third of the disc shaded). The back cloud shell,
// drawn blended behind the disc too, is drawn whole: drawn in pieces, the
// renderer blends some of its samples along the pieces' edges otherwise where
// it shows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <osg/Camera>
#include <osg/Drawable>
#include <osg/FrameStamp>
#include <osg/GL>
#include <osg/Matrixd>
#include <osg/NodeVisitor>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/State>
#include <osg/Vec4d>
#include <osg/Viewport>
#include <osg/observer_ptr>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/globe_disc_depth.h"

namespace KST {

namespace {

// The ball inside the disc's drawn sphere: its facets (9 degree steps) lie
// no nearer the centre than 0.9938 of its radius.
constexpr double kInscribedShare = 0.99;
// Steps of the bisection along a line of the view, to a third of a pixel or
// finer within a view 1,280 pixels wide (a covered point found is kept).
constexpr int kBisections = 12;
// The height of the rows of the view the disc's coverage is found in, and
// the step along a row's edge on which a covered point is looked for.
constexpr int kRowHeight = 8;
constexpr double kSeedStep = 8.0;
// What a piece drawn around a row costs in fragments shaded beyond its own,
// for each pixel of its width and height: drawing into a multisample target,
// llvmpipe shades about that many more along a scissor box's edges (its
// pipeline statistics, the Milky Way's pieces against one box).
constexpr double kEdgeCost = 4.0;
// The corners of the disc's outline: its polygon stays within a pixel of the
// round outline of a disc 900 pixels across (a few hundred pixels of the
// disc shaded), and the triangles about it have few edges.
constexpr int kOutlineCorners = 48;

// The rays of the viewport's points, as the sphere meets them.
struct SphereRays {
    osg::Matrixd windowToWorld, view;
    osg::Vec3d eye;
    double x0, y0, width, height, zFar, radius;

    bool covered(double wx, double wy) const {
        const double nx = 2.0 * (wx - x0) / width - 1.0, ny = 2.0 * (wy - y0) / height - 1.0;
        osg::Vec3d d = osg::Vec3d(nx, ny, 1.0) * windowToWorld - osg::Vec3d(nx, ny, -1.0) * windowToWorld;
        if (d.normalize() <= 0.0) return false;
        const double along = -(eye * d);
        const double c = eye * eye - radius * radius;
        const double discriminant = along * along - c;
        if (along <= 0.0 || discriminant < 0.0) return false;
        const osg::Vec3d front = eye + d * (along - std::sqrt(discriminant));
        return -(front * view).z() < zFar * (1.0 - 1e-6);
    }
    // How far from (cx, cy) along (dx, dy) the points stay covered (at most `limit`).
    double reach(double cx, double cy, double dx, double dy, double limit) const {
        if (covered(cx + dx * limit, cy + dy * limit)) return limit;
        double in = 0.0, out = limit;
        for (int i = 0; i < kBisections; ++i) {
            const double mid = 0.5 * (in + out);
            (covered(cx + dx * mid, cy + dy * mid) ? in : out) = mid;
        }
        return in;
    }
};

// The rows' edges on the renderer's blocks of 4 x 4 pixels: a drawable drawn
// in pieces around them never has a block, nor a 2 x 2 quad its derivatives are
// taken over, cut between two pieces.
constexpr int kBlock = 4;
int blockAbove(double x) { return int(std::ceil(std::ceil(x) / kBlock)) * kBlock; }
int blockBelow(double x) { return int(std::floor(std::floor(x) / kBlock)) * kBlock; }

}  // namespace

namespace {

// A perspective frustum whose near plane cuts no point of the sphere of
// `radius` about the world's origin within it.
struct ClearFrustum {
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;

    bool of(const osg::Matrixd& view, const osg::Matrixd& projection, double radius) {
        if (radius <= 0.0 || !projection.getFrustum(left, right, bottom, top, zNear, zFar)) return false;
        // The sphere's nearest point lies that far or more along the ray of
        // the frustum's corner.
        const double cornerX = std::max(std::abs(left), std::abs(right)) / zNear;
        const double cornerY = std::max(std::abs(bottom), std::abs(top)) / zNear;
        const double nearest = (osg::Vec3d() * view).length() - radius;
        return nearest / std::sqrt(1.0 + cornerX * cornerX + cornerY * cornerY) >= zNear * (1.0 + 1e-6);
    }
};

}  // namespace

std::vector<PixelBox> sphereCoveredRows(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                                        double viewportY, double viewportWidth, double viewportHeight,
                                        double radius) {
    std::vector<PixelBox> rows;
    ClearFrustum frustum;
    if (viewportWidth <= 0.0 || viewportHeight <= 0.0 || !frustum.of(view, projection, radius)) return rows;
    osg::Matrixd toWorld;
    if (!toWorld.invert(view * projection)) return rows;
    const SphereRays rays{toWorld, view, osg::Matrixd::inverse(view).getTrans(), viewportX, viewportY,
                          viewportWidth, viewportHeight, frustum.zFar, radius};
    const double left = viewportX, right = viewportX + viewportWidth;
    // The covered points of a line across the view: the outline is convex, so
    // they run between the reaches either way from any one of them (found on
    // a coarse step; a chord narrower than it is left to the drawing).
    struct Chord {
        bool any = false;
        double from = 0, to = 0;
    };
    const auto chordAt = [&](double y) {
        Chord chord;
        for (double x = left; x <= right && !chord.any; x += kSeedStep) {
            if (!rays.covered(x, y)) continue;
            chord = {true, x - rays.reach(x, y, -1.0, 0.0, x - left), x + rays.reach(x, y, 1.0, 0.0, right - x)};
        }
        return chord;
    };
    // Thin rows of whole blocks, each covered where both its edges are (the
    // points between them lie on segments between two covered points).
    struct Thin {
        int y0, y1, x0, x1;   // x1 <= x0: none covered
    };
    std::vector<Thin> thin;
    const int top = blockBelow(viewportY + viewportHeight);
    Chord below = chordAt(blockAbove(viewportY));
    for (int y0 = blockAbove(viewportY); y0 < top;) {
        const int y1 = std::min(y0 + kRowHeight, top);
        const Chord above = chordAt(y1);
        Thin t{y0, y1, 0, 0};
        if (below.any && above.any) {
            t.x0 = blockAbove(std::max(below.from, above.from));
            t.x1 = blockBelow(std::min(below.to, above.to));
        }
        thin.push_back(t);
        below = above;
        y0 = y1;
    }
    // Consecutive thin rows joined into rows of the span they all cover: the
    // pieces beside each row cost the renderer fragments along their edges,
    // so the rows are chosen for the least of those costs and the covered
    // pixels a joined row leaves out (by dynamic programming).
    const size_t n = thin.size();
    std::vector<double> cost(n + 1, 0.0);
    std::vector<size_t> from(n + 1, 0);
    std::vector<PixelBox> joined(n + 1);   // row i's span when it joins thin rows from[i] .. i - 1
    for (size_t i = 1; i <= n; ++i) {
        // Thin row i - 1 left to the drawing: its covered span shaded.
        const Thin& last = thin[i - 1];
        cost[i] = cost[i - 1] + double(std::max(last.x1 - last.x0, 0)) * (last.y1 - last.y0);
        from[i] = i;
        int x0 = std::numeric_limits<int>::min(), x1 = std::numeric_limits<int>::max();
        double spans = 0.0;
        for (size_t j = i; j-- > 0;) {
            const Thin& t = thin[j];
            x0 = std::max(x0, t.x0);
            x1 = std::min(x1, t.x1);
            if (x1 <= x0) break;
            spans += double(t.x1 - t.x0) * (t.y1 - t.y0);
            // The covered pixels beside the joined row's span are shaded.
            const double height = last.y1 - t.y0;
            const double c = cost[j] + kEdgeCost * (viewportWidth - (x1 - x0) + 2.0 * height) + spans -
                             double(x1 - x0) * height;
            if (c < cost[i]) cost[i] = c, from[i] = j, joined[i] = {x0, t.y0, x1 - x0, last.y1 - t.y0};
        }
    }
    for (size_t i = n; i > 0;) {
        const size_t j = from[i];
        if (j == i) {
            --i;
            continue;
        }
        rows.push_back(joined[i]);
        i = j;
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<PixelBox> piecesAroundRows(const std::vector<PixelBox>& rows, int x, int y, int width, int height) {
    std::vector<PixelBox> pieces;
    const auto add = [&pieces](int px, int py, int pw, int ph) {
        if (pw > 0 && ph > 0) pieces.push_back({px, py, pw, ph});
    };
    // Between the rows the whole width; beside each row what it leaves.
    int done = y;
    for (const PixelBox& row : rows) {
        add(x, done, width, row.y - done);
        add(x, row.y, row.x - x, row.height);
        add(row.x + row.width, row.y, x + width - row.x - row.width, row.height);
        done = row.y + row.height;
    }
    add(x, done, width, y + height - done);
    return pieces;
}

namespace {

// The least reach of an outline's ray, in pixels: nearer the outline the
// centre's image leaves the polygon too thin to spare anything.
constexpr double kLeastReach = 1.0;

// How far from (x, y) along (dx, dy) the box's edge lies (the point is inside it).
double toBoxEdge(double x, double y, double dx, double dy, double x0, double y0, double x1, double y1) {
    double t = std::numeric_limits<double>::max();
    if (dx > 0.0) t = std::min(t, (x1 - x) / dx);
    if (dx < 0.0) t = std::min(t, (x0 - x) / dx);
    if (dy > 0.0) t = std::min(t, (y1 - y) / dy);
    if (dy < 0.0) t = std::min(t, (y0 - y) / dy);
    return std::max(t, 0.0);
}

}  // namespace

SphereOutline sphereCoveredOutline(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                                   double viewportY, double viewportWidth, double viewportHeight, double radius,
                                   int corners) {
    SphereOutline outline;
    ClearFrustum frustum;
    if (corners < 3 || viewportWidth <= 0.0 || viewportHeight <= 0.0 || !frustum.of(view, projection, radius))
        return outline;
    osg::Matrixd toWorld;
    if (!toWorld.invert(view * projection)) return outline;
    const SphereRays rays{toWorld, view, osg::Matrixd::inverse(view).getTrans(), viewportX, viewportY,
                          viewportWidth, viewportHeight, frustum.zFar, radius};
    // The centre lies in front of the eye (the near plane clears the sphere),
    // and its ray meets the sphere: its image lies inside the outline.
    const osg::Vec3d eyeCentre = osg::Vec3d() * view;
    if (eyeCentre.z() >= 0.0) return outline;
    const osg::Vec3d ndc = eyeCentre * projection;
    const double cx = viewportX + (ndc.x() + 1.0) * 0.5 * viewportWidth;
    const double cy = viewportY + (ndc.y() + 1.0) * 0.5 * viewportHeight;
    const double x1 = viewportX + viewportWidth, y1 = viewportY + viewportHeight;
    if (!(cx > viewportX && cx < x1 && cy > viewportY && cy < y1) || !rays.covered(cx, cy)) return outline;
    outline.centre.set(cx, cy);
    outline.corners.reserve(size_t(corners));
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * osg::PI * i / corners;
        const double dx = std::cos(a), dy = std::sin(a);
        const double limit = toBoxEdge(cx, cy, dx, dy, viewportX, viewportY, x1, y1);
        const double reach = rays.reach(cx, cy, dx, dy, limit);
        if (reach < kLeastReach) return SphereOutline{};
        outline.corners.emplace_back(cx + dx * reach, cy + dy * reach);
    }
    return outline;
}

namespace {

double cross(const osg::Vec2d& o, const osg::Vec2d& a, const osg::Vec2d& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// The convex hull of the points, counter-clockwise, without points on its edges.
std::vector<osg::Vec2d> convexHull(std::vector<osg::Vec2d> points) {
    std::sort(points.begin(), points.end(), [](const osg::Vec2d& a, const osg::Vec2d& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    if (points.size() < 3) return points;
    std::vector<osg::Vec2d> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// The index of the point farthest along `first`, of those the farthest along `then`.
size_t extremeOf(const std::vector<osg::Vec2d>& points, const osg::Vec2d& first, const osg::Vec2d& then) {
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const double a = points[i] * first, b = points[best] * first;
        if (a > b || (a == b && points[i] * then > points[best] * then)) best = i;
    }
    return best;
}

}  // namespace

std::vector<osg::Vec2d> trianglesAroundOutline(const SphereOutline& outline, double x, double y, double width,
                                               double height) {
    std::vector<osg::Vec2d> triangles;
    const std::vector<osg::Vec2d> hull = convexHull(outline.corners);
    if (hull.size() < 3 || width <= 0.0 || height <= 0.0) return triangles;
    const auto add = [&triangles](const osg::Vec2d& a, const osg::Vec2d& b, const osg::Vec2d& c) {
        triangles.push_back(a), triangles.push_back(b), triangles.push_back(c);
    };
    // The hull's box, and the box's four strips about it, two triangles each:
    // few and short edges, as the renderer shades every block of pixels an
    // edge runs through once for each of its two triangles.
    double x0 = hull[0].x(), x1 = x0, y0 = hull[0].y(), y1 = y0;
    for (const osg::Vec2d& p : hull)
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    const auto box = [&add](double bx0, double by0, double bx1, double by1) {
        if (bx1 <= bx0 || by1 <= by0) return;
        add({bx0, by0}, {bx1, by0}, {bx1, by1});
        add({bx0, by0}, {bx1, by1}, {bx0, by1});
    };
    box(x, y, x + width, y0);
    box(x, y1, x + width, y + height);
    box(x, y0, x0, y1);
    box(x1, y0, x + width, y1);
    // In each corner of the hull's box, a fan from the corner over the hull's
    // chain between the two sides it touches (the chain is monotone in x and
    // y there, so every ray from the corner meets it once).
    const osg::Vec2d right(1, 0), left(-1, 0), up(0, 1), down(0, -1);
    const size_t rightTop = extremeOf(hull, right, up), topRight = extremeOf(hull, up, right);
    const size_t topLeft = extremeOf(hull, up, left), leftTop = extremeOf(hull, left, up);
    const size_t leftBottom = extremeOf(hull, left, down), bottomLeft = extremeOf(hull, down, left);
    const size_t bottomRight = extremeOf(hull, down, right), rightBottom = extremeOf(hull, right, down);
    const auto fan = [&](size_t from, size_t to, const osg::Vec2d& corner) {
        for (size_t j = from; j != to; j = (j + 1) % hull.size()) add(hull[j], corner, hull[(j + 1) % hull.size()]);
    };
    fan(rightTop, topRight, {x1, y1});
    fan(topLeft, leftTop, {x0, y1});
    fan(leftBottom, bottomLeft, {x0, y0});
    fan(bottomRight, rightBottom, {x1, y0});
    return triangles;
}

namespace {

// The sphere of `radius` about the world's origin seen from the eye: its
// centre in eye coordinates, its distance and the half-angle of the cone of
// rays that meet it two pixels inside its outline. False when the near plane
// could cut the sphere, the sphere lies behind the eye or the cone is empty.
struct SphereCone {
    osg::Vec3d centre;
    double distance = 0.0, angle = 0.0;

    bool of(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth, double viewportHeight,
            double radius) {
        ClearFrustum f;
        if (viewportWidth <= 0.0 || viewportHeight <= 0.0 || !f.of(view, projection, radius)) return false;
        centre = osg::Vec3d() * view;
        distance = centre.length();
        // Behind the eye the ball hides nothing in view.
        if (distance <= radius || centre.z() >= 0.0) return false;
        // A pixel spans no wider an angle than at the view's centre.
        const double pixel =
            std::max((f.right - f.left) / viewportWidth, (f.top - f.bottom) / viewportHeight) / f.zNear;
        angle = std::asin(radius / distance) - 2.0 * pixel;
        return angle > 0.0;
    }
};

}  // namespace

bool PointsBehindSphere::of(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth,
                            double viewportHeight, double radius) {
    SphereCone c;
    if (!c.of(view, projection, viewportWidth, viewportHeight, radius)) return false;
    axis = c.centre / c.distance;
    // The plane of the circle where the rays touching the sphere meet it: the
    // sphere's near side, where the rays of the cone meet it first, lies before it.
    distance = c.distance - radius * radius / c.distance;
    cosCone = std::cos(c.angle);
    return true;
}

bool PointsBehindSphere::hides(const osg::Vec3d& eyePoint) const {
    const double along = eyePoint * axis;
    return along > distance && along >= cosCone * eyePoint.length();
}

bool cutBehindSphere(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth,
                     double viewportHeight, double radius, const ShellReach& shell, osg::Vec4d& plane) {
    SphereCone c;
    if (!c.of(view, projection, viewportWidth, viewportHeight, radius)) return false;
    if (shell.innermost <= radius || shell.outermost < shell.innermost) return false;
    const osg::Vec3d centre = c.centre;
    const double d = c.distance, cone = c.angle;
    // Along the axis from the eye through the centre (z from the centre), a
    // point of a sphere about the centre where the ray from the eye leaves it
    // looks the nearer the axis the farther it lies along it; from the
    // outermost sphere's point of the cone's angle on, every such point of
    // any of the shell's spheres looks within the cone. Every point from there
    // is one where its ray leaves its sphere (a far side) while z stays above
    // -innermost^2 / d.
    const double sinCone = std::sin(cone), cosCone = std::cos(cone);
    const double leave = d * cosCone + std::sqrt(shell.outermost * shell.outermost - d * d * sinCone * sinCone);
    const double z0 = leave * cosCone - d;
    if (z0 < -shell.innermost * shell.innermost / d) return false;
    // A face the plane cuts reaches no more than its longest edge before it.
    const double cut = d + z0 + shell.longestEdge;
    if (cut >= d + shell.outermost) return false;
    const osg::Vec3d axis = centre / d;
    plane.set(-axis.x(), -axis.y(), -axis.z(), cut);
    return true;
}

namespace {

// The disc's draw: after it, the rows it covered in this frame's depth. The
// rows follow from the matrices and the viewport the disc is drawn with, and
// the pieces around them from those and the viewport of the drawable drawn
// around them: both are worked out again only when one of those changed, so
// a still view works out neither after its first frame.
class DiscCoverage : public osg::Drawable::DrawCallback {
public:
    explicit DiscCoverage(double radius) : radius_(radius) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        drawable->drawImplementation(info);
        // The matrices and viewport the disc was drawn with (its sphere lies
        // about the world's origin, under no transform).
        const osg::State* state = info.getState();
        const osg::Viewport* v = state ? state->getCurrentViewport() : nullptr;
        if (!v || !state->getFrameStamp()) return;
        frame_ = state->getFrameStamp()->getFrameNumber();
        const osg::Matrixd& view = state->getModelViewMatrix();
        const osg::Matrixd& projection = state->getProjectionMatrix();
        const PixelBox box = viewportBox(*v);
        if (rowsValid_ && view == rowsView_ && projection == rowsProjection_ && sameBox(box, rowsViewport_)) return;
        rows_ = sphereCoveredRows(view, projection, v->x(), v->y(), v->width(), v->height(), radius_ * kInscribedShare);
        rowsView_ = view, rowsProjection_ = projection, rowsViewport_ = box;
        rowsValid_ = true;
        piecesValid_ = false;
        ++work_.rows;
        outlineValid_ = false;
    }
    // The outline of this frame's disc, worked out at its first use after the rows.
    const SphereOutline& outlineIn(const osg::State& state) const {
        static const SphereOutline none;
        if (!drawnIn(state)) return none;
        if (!outlineValid_) {
            const PixelBox& b = rowsViewport_;
            outline_ = sphereCoveredOutline(rowsView_, rowsProjection_, b.x, b.y, b.width, b.height,
                                            radius_ * kInscribedShare, kOutlineCorners);
            outlineValid_ = true;
        }
        return outline_;
    }
    // The rows of this frame's disc; none when the disc was not drawn in it.
    const std::vector<PixelBox>& rowsIn(const osg::State& state) const {
        static const std::vector<PixelBox> none;
        return drawnIn(state) ? rows_ : none;
    }
    // The pieces of the viewport `v` around this frame's rows.
    const std::vector<PixelBox>& piecesAround(const osg::State& state, const osg::Viewport& v) const {
        const PixelBox box = viewportBox(v);
        if (!piecesValid_ || !sameBox(box, piecesViewport_)) {
            pieces_ = piecesAroundRows(rowsIn(state), box.x, box.y, box.width, box.height);
            piecesViewport_ = box;
            piecesValid_ = true;
            ++work_.pieces;
        }
        return pieces_;
    }
    // The ball inside the disc when it was drawn in this frame; else 0.
    double ballIn(const osg::State& state) const { return drawnIn(state) ? radius_ * kInscribedShare : 0.0; }
    const GlobeDiscWork& work() const { return work_; }

private:
    bool drawnIn(const osg::State& state) const {
        const osg::FrameStamp* stamp = state.getFrameStamp();
        return stamp && stamp->getFrameNumber() == frame_;
    }
    static PixelBox viewportBox(const osg::Viewport& v) {
        return {int(v.x()), int(v.y()), int(v.width()), int(v.height())};
    }
    static bool sameBox(const PixelBox& a, const PixelBox& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    double radius_;
    mutable unsigned frame_ = ~0u;
    mutable std::vector<PixelBox> rows_;
    mutable bool rowsValid_ = false;
    mutable osg::Matrixd rowsView_, rowsProjection_;
    mutable PixelBox rowsViewport_;
    mutable std::vector<PixelBox> pieces_;
    mutable bool piecesValid_ = false;
    mutable PixelBox piecesViewport_;
    mutable GlobeDiscWork work_;
    mutable bool outlineValid_ = false;
    mutable SphereOutline outline_;
};

// A drawable of the main view behind the disc, drawn in the viewport's pieces
// around its rows (whole elsewhere, or when a scissor is set already).
class DrawAroundDisc : public osg::Drawable::DrawCallback {
public:
    DrawAroundDisc(DiscCoverage* disc, osg::Camera* main) : disc_(disc), main_(main) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        osg::State* state = info.getState();
        // The main camera draws the sky camera's Milky Way too (a nested camera).
        const bool mainView = info.getCurrentCamera() && info.getCurrentCamera() == main_.get();
        const osg::Viewport* v = state ? state->getCurrentViewport() : nullptr;
        if (!mainView || !v || state->getLastAppliedMode(GL_SCISSOR_TEST) || disc_->rowsIn(*state).empty()) {
            drawable->drawImplementation(info);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& p : disc_->piecesAround(*state, *v)) {
            glScissor(p.x, p.y, p.width, p.height);
            drawable->drawImplementation(info);
        }
        glDisable(GL_SCISSOR_TEST);
        // The scissor mode is off again, as the state has it; its box is not.
        state->haveAppliedAttribute(osg::StateAttribute::SCISSOR);
    }

private:
    osg::ref_ptr<DiscCoverage> disc_;
    osg::observer_ptr<osg::Camera> main_;
};

// Gives every drawable below it without a draw of its own the drawing around the disc.
class AroundDiscGiver : public osg::NodeVisitor {
public:
    explicit AroundDiscGiver(DrawAroundDisc* draw) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), draw_(draw) {}
    void apply(osg::Drawable& drawable) override {
        if (!drawable.getDrawCallback()) drawable.setDrawCallback(draw_);
    }

private:
    DrawAroundDisc* draw_;
};

}  // namespace

namespace {

const DiscCoverage* discCoverage(const Earth& earth) {
    const osg::Drawable* disc = globeDiscDrawable(earth);
    return disc ? dynamic_cast<const DiscCoverage*>(disc->getDrawCallback()) : nullptr;
}

}  // namespace

double globeDiscBallIn(const Earth& earth, const osg::State& state) {
    const DiscCoverage* coverage = discCoverage(earth);
    return coverage ? coverage->ballIn(state) : 0.0;
}

GlobeDiscWork globeDiscWork(const Earth& earth) {
    const DiscCoverage* coverage = discCoverage(earth);
    return coverage ? coverage->work() : GlobeDiscWork{};
}

const SphereOutline& globeDiscOutlineIn(const Earth& earth, const osg::State& state) {
    static const SphereOutline none;
    const DiscCoverage* coverage = discCoverage(earth);
    return coverage ? coverage->outlineIn(state) : none;
}

void drawAroundGlobeDisc(Earth& earth, osg::Drawable* disc) {
    auto* sphere = disc ? dynamic_cast<const osg::ShapeDrawable*>(disc) : nullptr;
    const auto* shape = sphere ? dynamic_cast<const osg::Sphere*>(sphere->getShape()) : nullptr;
    osg::Camera* main = earth.mainView.valid() ? earth.mainView->getCamera() : nullptr;
    if (!shape || !main) return;
    osg::ref_ptr<DiscCoverage> coverage = new DiscCoverage(shape->getRadius());
    disc->setDrawCallback(coverage.get());
    osg::ref_ptr<DrawAroundDisc> draw = new DrawAroundDisc(coverage.get(), main);
    AroundDiscGiver giver(draw.get());
    if (earth.milkyWay.valid()) earth.milkyWay->accept(giver);
}

}  // namespace KST
