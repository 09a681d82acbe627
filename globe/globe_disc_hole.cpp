// The box of the view that the globe's disc covers in depth, and the drawing
// of the Milky Way around it. The Milky Way is drawn at the far depth behind
// the disc: inside the disc's outline every sample of it fails the depth
// test. A software renderer drawing into a multisample target (llvmpipe)
// makes no early exit for a block of fragments whose samples all failed that
// test: it shades the block anyway, so the panorama's ray and lookup ran for
// every pixel of the disc. Drawn in the pieces of the viewport around the box
// (a scissor each), it shades none there, and every sample outside the box is
// drawn as before, so the picture is the same. The back cloud shell, drawn
// blended behind the disc too, is drawn whole: drawn in pieces, the renderer
// blends some of its samples along the pieces' edges otherwise where it shows.
#include <algorithm>
#include <cmath>

#include <osg/Camera>
#include <osg/Drawable>
#include <osg/FrameStamp>
#include <osg/Geode>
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
// Box shapes tried, as half-width to half-height.
constexpr double kBoxShapes[][2] = {{1.0, 1.0}, {1.0, 0.8}, {0.8, 1.0}, {1.0, 0.6}, {0.6, 1.0},
                                    {1.0, 0.4}, {0.4, 1.0}, {1.0, 0.2}, {0.2, 1.0}};
constexpr int kBisections = 24;
// Box centres tried between the sphere's centre on the view and the view's centre.
constexpr int kCentreSteps = 8;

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

// The box's edges on the renderer's blocks of 4 x 4 pixels: a drawable drawn
// in pieces around it never has a block, nor a 2 x 2 quad its derivatives are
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

PixelBox sphereCoveredBox(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                          double viewportY, double viewportWidth, double viewportHeight, double radius) {
    PixelBox best;
    ClearFrustum frustum;
    if (viewportWidth <= 0.0 || viewportHeight <= 0.0 || !frustum.of(view, projection, radius)) return best;
    const double zFar = frustum.zFar;
    osg::Matrixd toWorld;
    const osg::Matrixd window = osg::Matrixd::translate(1.0, 1.0, 1.0) *
                                osg::Matrixd::scale(0.5 * viewportWidth, 0.5 * viewportHeight, 0.5) *
                                osg::Matrixd::translate(viewportX, viewportY, 0.0);
    if (!toWorld.invert(view * projection)) return best;
    SphereRays rays{toWorld, view, osg::Matrixd::inverse(view).getTrans(), viewportX, viewportY,
                    viewportWidth, viewportHeight, zFar, radius};
    const osg::Vec3d c = osg::Vec3d() * (view * projection * window);
    if (!rays.covered(c.x(), c.y())) return best;
    // From the sphere's centre on the view towards the view's centre: the
    // outline is convex, so each such point covered is a centre for boxes.
    const double midX = viewportX + 0.5 * viewportWidth, midY = viewportY + 0.5 * viewportHeight;
    const double limit = 4.0 * (viewportWidth + viewportHeight);
    for (int k = 0; k <= kCentreSteps; ++k) {
        const double cx = c.x() + (midX - c.x()) * k / kCentreSteps, cy = c.y() + (midY - c.y()) * k / kCentreSteps;
        if (!rays.covered(cx, cy)) break;
        for (const auto& shape : kBoxShapes) {
            double t = limit;
            for (double sx : {-1.0, 1.0})
                for (double sy : {-1.0, 1.0}) t = std::min(t, rays.reach(cx, cy, sx * shape[0], sy * shape[1], t));
            // Whole blocks of pixels inside the box of covered points, within
            // the viewport (a centre far off it lies millions of pixels out).
            const auto inX = [&](double x) { return std::clamp(x, viewportX, viewportX + viewportWidth); };
            const auto inY = [&](double y) { return std::clamp(y, viewportY, viewportY + viewportHeight); };
            const int x0 = blockAbove(inX(cx - t * shape[0])), x1 = blockBelow(inX(cx + t * shape[0]));
            const int y0 = blockAbove(inY(cy - t * shape[1])), y1 = blockBelow(inY(cy + t * shape[1]));
            if (x1 > x0 && y1 > y0 && double(x1 - x0) * (y1 - y0) > double(best.width) * best.height)
                best = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    return best;
}

bool cutBehindSphere(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth,
                     double viewportHeight, double radius, const ShellReach& shell, osg::Vec4d& plane) {
    ClearFrustum f;
    if (viewportWidth <= 0.0 || viewportHeight <= 0.0 || !f.of(view, projection, radius)) return false;
    const osg::Vec3d centre = osg::Vec3d() * view;
    const double d = centre.length();
    // Behind the eye the ball hides nothing in view.
    if (d <= radius || centre.z() >= 0.0 || shell.innermost <= radius || shell.outermost < shell.innermost)
        return false;
    // A pixel spans no wider an angle than at the view's centre.
    const double pixel = std::max((f.right - f.left) / viewportWidth, (f.top - f.bottom) / viewportHeight) / f.zNear;
    const double cone = std::asin(radius / d) - 2.0 * pixel;
    if (cone <= 0.0) return false;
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

// The disc's draw: after it, the box it covered in this frame's depth.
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
        box_ = sphereCoveredBox(state->getModelViewMatrix(), state->getProjectionMatrix(), v->x(), v->y(),
                                v->width(), v->height(), radius_ * kInscribedShare);
    }
    // The box of this frame's disc; empty when the disc was not drawn in it.
    PixelBox boxIn(const osg::State& state) const { return drawnIn(state) ? box_ : PixelBox{}; }
    // The ball inside the disc when it was drawn in this frame; else 0.
    double ballIn(const osg::State& state) const { return drawnIn(state) ? radius_ * kInscribedShare : 0.0; }

private:
    bool drawnIn(const osg::State& state) const {
        const osg::FrameStamp* stamp = state.getFrameStamp();
        return stamp && stamp->getFrameNumber() == frame_;
    }
    double radius_;
    mutable unsigned frame_ = ~0u;
    mutable PixelBox box_;
};

// A drawable of the main view behind the disc, drawn in the viewport's pieces
// around its box (whole elsewhere, or when a scissor is set already).
class DrawAroundDisc : public osg::Drawable::DrawCallback {
public:
    DrawAroundDisc(DiscCoverage* disc, osg::Camera* main) : disc_(disc), main_(main) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        osg::State* state = info.getState();
        // The main camera draws the sky camera's Milky Way too (a nested camera).
        const bool mainView = info.getCurrentCamera() && info.getCurrentCamera() == main_.get();
        const PixelBox hole = mainView && state ? disc_->boxIn(*state) : PixelBox{};
        const osg::Viewport* v = state ? state->getCurrentViewport() : nullptr;
        if (hole.width <= 0 || hole.height <= 0 || !v || state->getLastAppliedMode(GL_SCISSOR_TEST)) {
            drawable->drawImplementation(info);
            return;
        }
        const int vx = int(v->x()), vy = int(v->y()), vw = int(v->width()), vh = int(v->height());
        const PixelBox pieces[] = {
            {vx, vy, vw, hole.y - vy},                                              // below
            {vx, hole.y + hole.height, vw, vy + vh - hole.y - hole.height},          // above
            {vx, hole.y, hole.x - vx, hole.height},                                  // left
            {hole.x + hole.width, hole.y, vx + vw - hole.x - hole.width, hole.height}};  // right
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& p : pieces) {
            if (p.width <= 0 || p.height <= 0) continue;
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

double globeDiscBallIn(const Earth& earth, const osg::State& state) {
    const osg::Drawable* disc = globeDiscDrawable(earth);
    const auto* coverage = disc ? dynamic_cast<const DiscCoverage*>(disc->getDrawCallback()) : nullptr;
    return coverage ? coverage->ballIn(state) : 0.0;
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
