// The quadtree terrain engine: tile geometry on the ellipsoid, paging through
// OpenSceneGraph's database pager, rebuilds when the map or the heights change.
//
// Sections
//   1. Tile geometry (grid, normals, skirts)
//   2. Tile nodes and the pager's read callback
//   3. The engine
//
// A tile is an osg::PagedLOD: child 0 the tile's own geometry under a
// translation to the tile's centre (floats stay precise near the ground),
// child 1 the group of its four children, named "<generation>_<level>_<x>_<y>.kst_tile"
// and built by the database pager's threads through a read callback in the
// PagedLOD's database options. A new generation (rebuild) orphans every
// request of the old one.
#include "geo/terrain_internal.h"
#include "geo/terrain_program.h"
#include "geo/tile_cull_state.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <osg/CullStack>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osgDB/DatabasePager>
#include <osgDB/Options>
#include <osgDB/ReadFile>
#include <osgUtil/CullVisitor>

namespace geo {

// ---- 1. Tile geometry ----------------------------------------------------------

namespace {

// The deepest ground below the ellipsoid anywhere (metres, before scaling).
constexpr double kDeepestGroundM = 11000.0;

std::atomic<void (*)()> tileDrawHook{nullptr};

// A tile's geometry, which calls the tile draw hook before it draws.
class TileDrawable : public osg::Geometry {
public:
    TileDrawable() = default;
    TileDrawable(const TileDrawable& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY)
        : osg::Geometry(other, op) {}
    META_Object(geo, TileDrawable)
    void drawImplementation(osg::RenderInfo& info) const override {
        if (void (*hook)() = tileDrawHook.load(std::memory_order_acquire)) hook();
        osg::Geometry::drawImplementation(info);
    }
};

double wrapLongitude(double lonDeg) {
    while (lonDeg > 180.0) lonDeg -= 360.0;
    while (lonDeg < -180.0) lonDeg += 360.0;
    return lonDeg;
}

// The triangles of the cells [i0, i1) x [j0, j1) of a tile of n x n
// vertices followed by the pieces of its four skirts (south, north, west,
// east; n vertices each, in edge order) along those cells. Every triangle
// winds counter-clockwise seen from outside: the grid's from above, each
// skirt's from beyond its own edge, where the lower neighbour lies that it
// fills a crack against (the opaque ground culls its back faces).
void appendTileTriangles(osg::DrawElementsUShort& tri, int n, int i0, int i1, int j0, int j1) {
    auto at = [n](int i, int j) { return unsigned(j * n + i); };
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
            for (unsigned idx : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                tri.push_back(GLushort(idx));
    const int last = n - 1;
    const bool along[4] = {j0 == 0, j1 == last, i0 == 0, i1 == last};
    unsigned first = unsigned(n * n);
    for (int edge = 0; edge < 4; ++edge, first += unsigned(n)) {
        if (!along[edge]) continue;
        const int from = edge < 2 ? i0 : j0, to = edge < 2 ? i1 : j1;
        for (int k = from; k < to; ++k) {
            auto onEdge = [&](int m) { return edge == 0 ? at(m, 0) : edge == 1 ? at(m, last) : edge == 2 ? at(0, m) : at(last, m); };
            const unsigned a = onEdge(k), b = onEdge(k + 1), c = first + k, d = first + k + 1;
            // a, c, b winds counter-clockwise seen from south of the south
            // edge and from east of the east edge; the north and west skirts
            // wind the other way to face away from their tile too.
            const unsigned southOrEast[6] = {a, c, b, b, c, d}, northOrWest[6] = {a, b, c, b, d, c};
            for (unsigned idx : edge == 0 || edge == 3 ? southOrEast : northOrWest) tri.push_back(GLushort(idx));
        }
    }
}

// The triangles of a whole tile of n x n vertices (patch -1) or of one of its
// patches (0 .. tilePatches(n)^2 - 1, rows of patches from the south), with
// their skirts: the same for every tile of that size, so tiles share them.
osg::ref_ptr<osg::DrawElementsUShort> tileTriangles(int n, int patch = -1) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, osg::ref_ptr<osg::DrawElementsUShort>> shared;
    std::lock_guard<std::mutex> lock(mutex);
    osg::ref_ptr<osg::DrawElementsUShort>& tri = shared[{n, patch}];
    if (tri) return tri;
    tri = new osg::DrawElementsUShort(GL_TRIANGLES);
    if (patch < 0) {
        appendTileTriangles(*tri, n, 0, n - 1, 0, n - 1);
    } else {
        const int per = tilePatches(n), cells = (n - 1) / per, px = patch % per, py = patch / per;
        appendTileTriangles(*tri, n, px * cells, (px + 1) * cells, py * cells, (py + 1) * cells);
    }
    // The buffer object is set here, once, so that tile-building threads
    // adding the shared indices to their geometry never write to it.
    tri->setElementBufferObject(new osg::ElementBufferObject);
    return tri;
}

// Positions on the ellipsoid for a grid of longitudes and latitudes, with the
// sines and cosines taken once per row and column.
class EllipsoidGrid {
public:
    EllipsoidGrid(const osg::EllipsoidModel& e, const std::vector<double>& lonsDeg, const std::vector<double>& latsDeg)
        : a_(e.getRadiusEquator()) {
        const double b = e.getRadiusPolar();
        e2_ = (a_ * a_ - b * b) / (a_ * a_);
        for (double lon : lonsDeg) {
            const double r = osg::DegreesToRadians(lon);
            cosLon_.push_back(std::cos(r)), sinLon_.push_back(std::sin(r));
        }
        for (double lat : latsDeg) {
            const double r = osg::DegreesToRadians(lat), s = std::sin(r);
            sinLat_.push_back(s), cosLat_.push_back(std::cos(r));
            primeVertical_.push_back(a_ / std::sqrt(1.0 - e2_ * s * s));
        }
    }
    osg::Vec3d position(int i, int j, double h) const {
        const double n = primeVertical_[j];
        return {(n + h) * cosLat_[j] * cosLon_[i], (n + h) * cosLat_[j] * sinLon_[i],
                (n * (1.0 - e2_) + h) * sinLat_[j]};
    }
    osg::Vec3d up(int i, int j) const {
        return {cosLat_[j] * cosLon_[i], cosLat_[j] * sinLon_[i], sinLat_[j]};
    }

private:
    double a_, e2_;
    std::vector<double> cosLon_, sinLon_, sinLat_, cosLat_, primeVertical_;
};

}  // namespace

TileGeometry buildTileGeometry(const TileKey& key, const TileBuildInputs& in) {
    const Extent ext = tileExtent(profileOf(ProfileKind::GlobalGeodetic), key);
    const int n = in.vertices;
    const double dLon = (ext.xMax - ext.xMin) / (n - 1), dLat = (ext.yMax - ext.yMin) / (n - 1);
    const osg::EllipsoidModel& e = *in.ellipsoid;

    // Positions on an (n + 2)^2 grid: one ring outside the tile, so that
    // normals on the edges match the neighbours' (rows from the south).
    // Heights are read for the whole grid in one pass.
    const int g = n + 2;
    std::vector<double> lons(g), lats(g), wrapped(g);
    for (int i = 0; i < g; ++i) {
        lons[i] = ext.xMin + (i - 1) * dLon;
        wrapped[i] = wrapLongitude(lons[i]);
    }
    for (int j = 0; j < g; ++j) lats[j] = std::clamp(ext.yMin + (j - 1) * dLat, -90.0, 90.0);
    std::vector<float> raw(size_t(g) * g, 0.0f);
    if (in.heights) in.heights->heightGrid(wrapped.data(), g, lats.data(), g, raw.data());
    for (float& h : raw)
        if (!std::isfinite(h)) h = 0.0f;
    const EllipsoidGrid grid(e, lons, lats);
    TileGeometry out;
    {
        std::vector<double> midLon{(ext.xMin + ext.xMax) / 2}, midLat{(ext.yMin + ext.yMax) / 2};
        out.origin = EllipsoidGrid(e, midLon, midLat).position(0, 0, 0.0);
    }
    std::vector<osg::Vec3d> world(size_t(g) * g);
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i)
            world[size_t(j) * g + i] = grid.position(i, j, double(raw[size_t(j) * g + i]) * in.verticalScale);

    // The error of the next coarser level (every other vertex, cut along the
    // same diagonals) at the vertices it leaves out; this tile's own error
    // against its children is taken as half of it.
    auto P = [&](int i, int j) -> const osg::Vec3d& { return world[size_t(j + 1) * g + i + 1]; };
    double coarseError = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const osg::Vec3d& p = P(i, j);
            out.maxRadiusM = std::max(out.maxRadiusM, p.length());
            if (i % 2 == 0 && j % 2 == 0) continue;
            const osg::Vec3d coarse = i % 2 && j % 2 ? (P(i - 1, j - 1) + P(i + 1, j + 1)) * 0.5
                                      : i % 2        ? (P(i - 1, j) + P(i + 1, j)) * 0.5
                                                     : (P(i, j - 1) + P(i, j + 1)) * 0.5;
            coarseError = std::max(coarseError, (p - coarse).length());
        }
    out.geometricErrorM = coarseError * 0.5;
    const int per = tilePatches(n), cells = (n - 1) / per;
    out.patchMaxRadiusM.assign(size_t(per) * per, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double r = P(i, j).length();
            // A vertex on a patch's edge belongs to the patches on both sides.
            for (int py = std::max(0, (j - 1) / cells); py <= std::min(per - 1, j / cells); ++py)
                for (int px = std::max(0, (i - 1) / cells); px <= std::min(per - 1, i / cells); ++px) {
                    double& m = out.patchMaxRadiusM[size_t(py) * per + px];
                    m = std::max(m, r);
                }
        }

    const size_t total = size_t(n) * n + 4 * size_t(n);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array, nrm = new osg::Vec3Array, tc = new osg::Vec3Array;
    v->reserve(total), nrm->reserve(total), tc->reserve(total);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const osg::Vec3d& p = world[size_t(j) * g + i];
            osg::Vec3d east = world[size_t(j) * g + i + 1] - world[size_t(j) * g + i - 1];
            osg::Vec3d north = world[size_t(j + 1) * g + i] - world[size_t(j - 1) * g + i];
            osg::Vec3d up = east ^ north;
            if (up.length2() < 1e-6 * (east.length2() + north.length2() + 1e-12)) up = grid.up(i, j);
            up.normalize();
            v->push_back(osg::Vec3f(p - out.origin));
            nrm->push_back(osg::Vec3f(up));
            tc->push_back(osg::Vec3f(float(i - 1) / (n - 1), float(j - 1) / (n - 1), raw[size_t(j) * g + i]));
        }

    // Skirts: each edge's vertices again, lowered along the ellipsoid's normal.
    const double widthM = (ext.yMax - ext.yMin) * e.getRadiusEquator() * M_PI / 180.0;
    const double depth = tileSkirtDepthM(widthM, in.skirtRatio);
    auto addSkirtVertex = [&](int i, int j) {  // tile grid coordinates 0..n-1
        const size_t w = size_t(j + 1) * g + (i + 1), t = size_t(j) * n + i;
        v->push_back(osg::Vec3f(world[w] - grid.up(i + 1, j + 1) * depth - out.origin));
        nrm->push_back((*nrm)[t]);
        tc->push_back((*tc)[t]);
    };
    for (int k = 0; k < n; ++k) addSkirtVertex(k, 0);
    for (int k = 0; k < n; ++k) addSkirtVertex(k, n - 1);
    for (int k = 0; k < n; ++k) addSkirtVertex(0, k);
    for (int k = 0; k < n; ++k) addSkirtVertex(n - 1, k);

    osg::ref_ptr<osg::Geometry> geom = new TileDrawable;
    geom->setUseDisplayList(false);
    geom->setUseVertexBufferObjects(true);
    geom->setVertexArray(v.get());
    geom->setNormalArray(nrm.get(), osg::Array::BIND_PER_VERTEX);
    geom->setTexCoordArray(0, tc.get(), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array(1);
    (*colour)[0].set(1, 1, 1, 1);
    geom->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    geom->addPrimitiveSet(tileTriangles(n).get());
    out.geometry = geom;
    for (int patch = 0; patch < per * per; ++patch) {
        osg::ref_ptr<osg::Geometry> piece = new TileDrawable(static_cast<const TileDrawable&>(*geom));
        piece->removePrimitiveSet(0, piece->getNumPrimitiveSets());
        piece->addPrimitiveSet(tileTriangles(n, patch).get());
        out.patches.push_back(piece);
    }
    return out;
}

// ---- 2. Tile nodes and the pager's read callback ---------------------------------

namespace {

std::string childrenFileName(unsigned generation, const TileKey& key) {
    char name[96];
    std::snprintf(name, sizeof name, "%u_%u_%u_%u.kst_tile", generation, key.level, key.x, key.y);
    return name;
}

bool parseChildrenFileName(const std::string& name, unsigned& generation, TileKey& key) {
    char tail[16] = {0};
    return std::sscanf(name.c_str(), "%u_%u_%u_%u.%15s", &generation, &key.level, &key.x, &key.y, tail) == 5 &&
           std::string(tail) == "kst_tile";
}

// Tiles side by side, drawn nearest first: the cull visitor meets them in
// that order and the draw keeps it (the opaque bin does not reorder state
// groups), so the depth test turns away the ground hidden behind nearer
// ground before it is shaded. Other visitors see a plain group.
class NearestFirstGroup : public osg::Group {
public:
    void traverse(osg::NodeVisitor& nv) override {
        const size_t n = _children.size();
        if (nv.getVisitorType() != osg::NodeVisitor::CULL_VISITOR || n < 2 || n > kMaxSorted) {
            osg::Group::traverse(nv);
            return;
        }
        const osg::Vec3 eye = nv.getEyePoint();
        std::pair<float, osg::Node*> order[kMaxSorted];
        for (size_t i = 0; i < n; ++i) {
            const osg::BoundingSphere& b = _children[i]->getBound();
            order[i] = {std::max(0.0f, (b.center() - eye).length() - b.radius()), _children[i].get()};
        }
        std::stable_sort(order, order + n, [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < n; ++i) order[i].second->accept(nv);
    }

private:
    static constexpr size_t kMaxSorted = 8;
};

// Builds the four children of a tile when the pager asks for their name.
class TileReadCallback : public osgDB::ReadFileCallback {
public:
    explicit TileReadCallback(QuadtreeTerrainEngine* engine) : engine_(engine) {}
    osgDB::ReaderWriter::ReadResult readNode(const std::string& file, const osgDB::Options*) override {
        osg::ref_ptr<QuadtreeTerrainEngine> engine;
        unsigned generation;
        TileKey key;
        if (!engine_.lock(engine) || !parseChildrenFileName(file, generation, key))
            return osgDB::ReaderWriter::ReadResult::FILE_NOT_HANDLED;
        osg::ref_ptr<osg::Group> group = new NearestFirstGroup;
        for (int q = 0; q < 4; ++q) {
            osg::ref_ptr<osg::Node> child = engine->createTileNode(childTileKey(key, q), generation);
            if (!child) return osgDB::ReaderWriter::ReadResult::FILE_NOT_FOUND;
            group->addChild(child.get());
        }
        return group.get();
    }

private:
    osg::observer_ptr<QuadtreeTerrainEngine> engine_;
};

// The pager builds files on one thread by default; the terrain's tiles are
// built on one thread per core (one core left for drawing, at most 7).
void addTileBuildingThreads(osg::NodeVisitor::DatabaseRequestHandler* handler) {
    auto* pager = dynamic_cast<osgDB::DatabasePager*>(handler);
    if (!pager) return;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned wanted = 1 + std::min(cores - 1, 7u);  // and the pager's one thread for http
    while (pager->getNumDatabaseThreads() < wanted)
        pager->addDatabaseThread(osgDB::DatabasePager::DatabaseThread::HANDLE_NON_HTTP, "terrain tiles");
}

// What every tile of one generation refines by.
struct TileLodSettings : public osg::Referenced {
    double tolerancePx = kTilePixelTolerance;
    unsigned minLevel = 0;
    double occluderRadiusM = 0.0;  // 0: no horizon culling
    int tileVertices = 2;  // along each edge of a tile
    osg::observer_ptr<QuadtreeTerrainEngine> engine;
};

// The engine's tile state chooser, kept in its user data container.
constexpr const char* kTileCullStateName = "geo.tile_cull_state";
struct TileCullStateHolder : public osg::Object {
    TileCullStateHolder() = default;
    TileCullStateHolder(const TileCullStateHolder& other, const osg::CopyOp& op)
        : osg::Object(other, op), choose(other.choose) {}
    META_Object(geo, TileCullStateHolder)
    TileCullState choose;
};

// Set on the engine while its tiles' patches are not chosen apart.
constexpr const char* kTilePatchesOffName = "geo.tile_patches_off";

const TileCullStateHolder* tileCullStateOf(const osg::Object& engine) {
    const osg::UserDataContainer* container = engine.getUserDataContainer();
    auto* holder = container ? dynamic_cast<const TileCullStateHolder*>(container->getUserObject(kTileCullStateName))
                             : nullptr;
    return holder && holder->choose ? holder : nullptr;
}

// A tile's own geometry under the translation to its centre: child 0 the
// whole tile's drawable in a geode, then one geode for each of its patches.
// Only the cull visitor sees the patches. With a tile cull state chooser the
// whole tile is culled under the state chosen for it; where the chooser has
// none for the whole tile (its ground reaches what the state leaves out) but
// has one for some of its patches, the patches are culled each under its own
// (a software renderer shades every pixel of a draw with all of its
// program, so the part of the tile that needs the fuller program is drawn
// apart from the rest).
class TileTransform : public osg::MatrixTransform {
public:
    TileTransform(const TileKey& key, const TileGeometry& tile, const TileLodSettings* settings)
        : osg::MatrixTransform(osg::Matrixd::translate(tile.origin)), key_(key), maxRadiusM_(tile.maxRadiusM),
          patchMaxRadiusM_(tile.patchMaxRadiusM), settings_(settings) {
        osg::ref_ptr<osg::Geode> whole = new osg::Geode;
        whole->addDrawable(tile.geometry.get());
        addChild(whole.get());
        for (const osg::ref_ptr<osg::Geometry>& piece : tile.patches) {
            osg::ref_ptr<osg::Geode> geode = new osg::Geode;
            geode->addDrawable(piece.get());
            addChild(geode.get());
        }
    }

    void traverse(osg::NodeVisitor& nv) override {
        auto* cv = nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR ? dynamic_cast<osgUtil::CullVisitor*>(&nv)
                                                                           : nullptr;
        osg::ref_ptr<QuadtreeTerrainEngine> engine;
        const TileCullStateHolder* holder =
            cv && settings_ && settings_->engine.lock(engine) ? tileCullStateOf(*engine) : nullptr;
        if (_children.empty()) return;
        if (!holder) {
            _children[0]->accept(nv);
            return;
        }
        const Extent ext = tileExtent(profileOf(ProfileKind::GlobalGeodetic), key_);
        const double step = std::max(ext.xMax - ext.xMin, ext.yMax - ext.yMin) / (settings_->tileVertices - 1);
        const osg::Vec3d o = getMatrix().getTrans();
        auto box = [&](double west, double south, double east, double north, double maxRadiusM) {
            return TileCullInfo{west, south, east, north, maxRadiusM, step, {o.x(), o.y(), o.z()}};
        };
        osg::StateSet* whole = holder->choose(*cv, box(ext.xMin, ext.yMin, ext.xMax, ext.yMax, maxRadiusM_));
        const size_t patches = _children.size() - 1;
        const int per = int(std::lround(std::sqrt(double(patches))));
        osg::StateSet* chosen[kMaxPatches] = {};
        bool apart = false;
        if (!whole && patchesChosenApart(*cv, *engine) && size_t(per) * per == patches) {
            const double w = (ext.xMax - ext.xMin) / per, h = (ext.yMax - ext.yMin) / per;
            for (size_t k = 0; k < patches; ++k) {
                const double west = ext.xMin + w * double(k % per), south = ext.yMin + h * double(k / per);
                chosen[k] = holder->choose(*cv, box(west, south, west + w, south + h, patchMaxRadiusM_[k]));
                apart = apart || chosen[k];
            }
        }
        if (!apart) {
            culledUnder(*cv, whole, *_children[0]);
            return;
        }
        for (size_t k = 0; k < patches; ++k) culledUnder(*cv, chosen[k], *_children[k + 1]);
    }

private:
    // Whether this tile's patches are each given their own state in this cull.
    bool patchesChosenApart(osgUtil::CullVisitor& cv, const QuadtreeTerrainEngine& engine) const {
        const size_t patches = _children.size() - 1;
        bool off = false;
        if (patches == 0 || patches > kMaxPatches || patchMaxRadiusM_.size() != patches ||
            (engine.getUserValue(kTilePatchesOffName, off) && off))
            return false;
        const osg::BoundingSphere& bound = _children[0]->getBound();  // in the tile's frame, as the cull's matrix
        return cv.pixelSize(bound.center(), bound.radius()) > kPatchedTilePixels;
    }
    static void culledUnder(osgUtil::CullVisitor& cv, osg::StateSet* state, osg::Node& node) {
        if (state) cv.pushStateSet(state);
        node.accept(cv);
        if (state) cv.popStateSet();
    }
    static constexpr size_t kMaxPatches = 36;
    // The least projected size (pixels) of a tile whose patches are
    // chosen apart: a smaller tile has too few pixels for the choices' cost
    // (the far tiles at the horizon of a low view, which the band reaches).
    static constexpr float kPatchedTilePixels = 256.0f;
    TileKey key_;
    double maxRadiusM_;
    std::vector<double> patchMaxRadiusM_;
    osg::ref_ptr<const TileLodSettings> settings_;
};

// A tile's level of detail: its own geometry (child 0) until the tile's
// projected error passes the tolerance, then its four children (child 1,
// paged in; the own geometry stands in until they arrive). A tile wholly
// behind the horizon is not drawn. Visitors other than the cull visitor see
// an ordinary paged LOD (rays take the deepest tiles loaded).
class TileLOD : public osg::PagedLOD {
public:
    TileLOD(const TileKey& key, const TileGeometry& tile, double texelM, const TileLodSettings* settings)
        : key_(key), errorM_(tile.geometricErrorM), texelM_(texelM), maxRadiusM_(tile.maxRadiusM),
          settings_(settings) {}

    void traverse(osg::NodeVisitor& nv) override {
        osg::CullStack* cull = nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR ? nv.asCullStack() : nullptr;
        if (!cull || nv.getTraversalMode() != osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN || _children.empty()) {
            osg::PagedLOD::traverse(nv);
            return;
        }
        const osg::FrameStamp* fs = nv.getFrameStamp();
        if (fs) setFrameNumberOfLastTraversal(fs->getFrameNumber());
        const osg::Vec3d eye = nv.getEyePoint();
        const osg::BoundingSphere& bound = getBound();
        if (settings_->occluderRadiusM > 0.0 &&
            behindHorizon(eye, bound.center(), bound.radius(), maxRadiusM_, settings_->occluderRadiusM))
            return;
        const double refinement = refinementSeen(*cull, eye, bound);
        const unsigned shown = refinement > 1.0 && _children.size() > 1 ? 1 : 0;
        if (fs) {
            _perRangeDataList[shown]._timeStamp = fs->getReferenceTime();
            _perRangeDataList[shown]._frameNumber = fs->getFrameNumber();
        }
        _children[shown]->accept(nv);
        if (shown == 1 && fs && _children[0]->getStateSet())
            markTileTexturesCovered(*_children[0]->getStateSet(), fs->getFrameNumber());
        if (refinement > 1.0 && _children.size() == 1 && _perRangeDataList.size() > 1 &&
            !_disableExternalChildrenPaging && nv.getDatabaseRequestHandler()) {
            addTileBuildingThreads(nv.getDatabaseRequestHandler());
            PerRangeData& next = _perRangeDataList[1];
            const float priority = next._priorityOffset + float(std::min(refinement, 1e6)) * next._priorityScale;
            nv.getDatabaseRequestHandler()->requestNodeFile(_databasePath + next._filename, nv.getNodePath(),
                                                            priority, fs, next._databaseRequest,
                                                            _databaseOptions.get());
        }
    }

private:
    double refinementSeen(osg::CullStack& cull, const osg::Vec3d& eye, const osg::BoundingSphere& bound) const {
        if (key_.level < settings_->minLevel) return 2.0;
        const osg::Vec3d toEye = eye - osg::Vec3d(bound.center());
        const double distance = toEye.length();
        if (distance <= bound.radius()) return 2.0;
        const osg::Vec3d nearest = osg::Vec3d(bound.center()) + toEye * (bound.radius() / distance);
        // OpenSceneGraph's pixel size is the projected diameter of a sphere
        // of the given radius; at or behind the eye plane it is not positive.
        const float lodScale = cull.getLODScale() > 0.0f ? cull.getLODScale() : 1.0f;
        const double diameterPx = cull.pixelSize(osg::Vec3(nearest), 1.0f);
        if (!(diameterPx > 0.0) || !std::isfinite(diameterPx)) return 2.0;
        const double pixelsPerMetre = diameterPx * 0.5 / lodScale;
        osg::Vec3d up = nearest, ray = eye - nearest;
        up.normalize();
        ray.normalize();
        return tileRefinement(errorM_, texelM_, pixelsPerMetre, std::fabs(up * ray), settings_->tolerancePx);
    }

    TileKey key_;
    double errorM_, texelM_, maxRadiusM_;
    osg::ref_ptr<const TileLodSettings> settings_;
};

class EngineUpdate : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        static_cast<QuadtreeTerrainEngine*>(node)->update();
        traverse(node, nv);
    }
};

}  // namespace

// ---- 3. The engine ---------------------------------------------------------------

struct QuadtreeTerrainEngine::Impl {
    std::atomic<unsigned> generation{0};
    std::atomic<unsigned> tilesBuilt{0};
    unsigned mapRevision = ~0u;
    bool updated = false;  // the first update traversal has run
    std::mutex mutex;  // guards heights (read by the pager's threads)
    osg::ref_ptr<HeightSource> heights;
    osg::ref_ptr<HeightSource> userHeights;
    osg::ref_ptr<osgDB::Options> pagerOptions;
    osg::ref_ptr<osg::Group> tiles;
    std::shared_ptr<TileImagery> imagery;  // replaced whole on rebuild
    osg::ref_ptr<const TileLodSettings> lod;  // replaced whole on rebuild
};

QuadtreeTerrainEngine::QuadtreeTerrainEngine(Map* map, const TerrainOptions& options,
                                             const osg::EllipsoidModel* ellipsoid)
    : impl_(std::make_shared<Impl>()), map_(map), options_(options), ellipsoid_(ellipsoid) {
    if (!ellipsoid_) ellipsoid_ = new osg::EllipsoidModel;
    impl_->pagerOptions = new osgDB::Options;
    impl_->pagerOptions->setReadFileCallback(new TileReadCallback(this));
    setNodeMask(kTerrainNodeMask);
    setUpdateCallback(new EngineUpdate);
    rebuild();
}

void QuadtreeTerrainEngine::setHeightSource(HeightSource* source) {
    impl_->userHeights = source;
    rebuild();
}

void QuadtreeTerrainEngine::setVerticalScale(float scale) {
    if (scale == verticalScale_) return;
    verticalScale_ = scale;
    rebuild();
}

double QuadtreeTerrainEngine::heightAt(double lonDeg, double latDeg) const {
    osg::ref_ptr<HeightSource> h;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        h = impl_->heights;
    }
    return h ? h->heightAt(wrapLongitude(lonDeg), latDeg) * verticalScale_ : 0.0;
}

unsigned QuadtreeTerrainEngine::tilesBuilt() const { return impl_->tilesBuilt.load(); }

unsigned QuadtreeTerrainEngine::generation() const { return impl_->generation.load(); }

void QuadtreeTerrainEngine::update() {
    // Units declared off limits between construction and the first frame
    // (the scene's own samplers) are kept clear: bind again once.
    const bool firstFrame = !impl_->updated;
    impl_->updated = true;
    if (firstFrame || (map_ && map_->getRevision() != impl_->mapRevision)) rebuild();
    if (impl_->imagery && imageryLayoutChanged(*impl_->imagery)) rebuild();
    if (impl_->imagery) {
        syncImageryUniforms(*impl_->imagery, *this);
        // A layer hidden or made fully transparent leaves the composed
        // program; shown again, it comes back.
        if (drawnLayers(impl_->imagery->layers) != impl_->imagery->drawn) installImageryFunctions(*this, *impl_->imagery);
    }
}

void QuadtreeTerrainEngine::rebuild() {
    if (map_) impl_->mapRevision = map_->getRevision();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->heights =
            impl_->userHeights ? impl_->userHeights : elevationLayerHeightsFor(map_.get(), impl_->heights.get());
    }
    std::shared_ptr<TileImagery> imagery;
    bindImagery(imagery, impl_->imagery, *this);
    installTerrainShaders(*this, *imagery);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->imagery = imagery;
    }
    {
        osg::ref_ptr<TileLodSettings> lod = new TileLodSettings;
        lod->tolerancePx = terrainPixelTolerance(options_.minTileRangeFactor().get());
        lod->minLevel = options_.minLOD().get();
        lod->tileVertices = std::max(2, terrainTileVertices(options_.tileSize().get()));
        lod->engine = this;
        // The horizon hides tiles only while the ground is opaque; the
        // occluding sphere lies below the deepest ground at any scale.
        float rgba[4] = {1, 1, 1, 1};
        parseTerrainColor(options_.color().get(), rgba);
        if (rgba[3] >= 1.0f)
            lod->occluderRadiusM = ellipsoid_->getRadiusPolar() - kDeepestGroundM * std::max(1.0f, verticalScale_.load());
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->lod = lod;
    }
    unsigned generation = ++impl_->generation;
    osg::ref_ptr<osg::Group> tiles = new NearestFirstGroup;
    const Profile& p = profileOf(ProfileKind::GlobalGeodetic);
    for (uint32_t y = 0; y < tilesHigh(p, 0); ++y)
        for (uint32_t x = 0; x < tilesWide(p, 0); ++x)
            if (osg::ref_ptr<osg::Node> tile = createTileNode({0, x, y}, generation)) tiles->addChild(tile.get());
    if (impl_->tiles) removeChild(impl_->tiles.get());
    impl_->tiles = tiles;
    addChild(tiles.get());
}

unsigned QuadtreeTerrainEngine::releaseCoveredTextures(osg::State& state) {
    std::shared_ptr<TileImagery> imagery;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        imagery = impl_->imagery;
    }
    return imagery ? releaseCoveredTileTextures(*imagery, state) : 0;
}

osg::ref_ptr<osg::Node> QuadtreeTerrainEngine::createTileNode(const TileKey& key, unsigned generation) {
    if (generation != impl_->generation.load()) return nullptr;  // a request of a thrown-away tree
    TileBuildInputs in;
    in.vertices = terrainTileVertices(options_.tileSize().get());
    in.skirtRatio = options_.skirtRatio().get();
    in.verticalScale = verticalScale_;
    in.ellipsoid = ellipsoid_.get();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        in.heights = impl_->heights;
    }
    TileGeometry tg = buildTileGeometry(key, in);
    std::shared_ptr<TileImagery> imagery;
    osg::ref_ptr<const TileLodSettings> lod;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        imagery = impl_->imagery;
        lod = impl_->lod;
    }
    osg::ref_ptr<osg::MatrixTransform> xform = new TileTransform(key, tg, lod.get());
    applyTileImagery(imagery, key, *xform->getOrCreateStateSet());
    ++impl_->tilesBuilt;

    if (key.level >= options_.maxLOD().get()) return xform;
    const Extent ext = tileExtent(profileOf(ProfileKind::GlobalGeodetic), key);
    const double widthM = (ext.yMax - ext.yMin) * ellipsoid_->getRadiusEquator() * M_PI / 180.0;
    osg::BoundingSphere bound = xform->getBound();
    osg::ref_ptr<osg::PagedLOD> plod = new TileLOD(key, tg, tileTexelSizeM(imagery.get(), key, widthM), lod.get());
    plod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
    plod->setCenter(bound.center());
    plod->setRadius(bound.radius());
    // The ranges serve visitors other than the cull visitor, which take the
    // children when they are there.
    plod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
    plod->addChild(xform.get(), 0.0f, 1.0f);
    plod->setFileName(1, childrenFileName(generation, key));
    plod->setRange(1, 1.0f, FLT_MAX);
    plod->setDatabaseOptions(impl_->pagerOptions.get());
    return plod;
}

void setTileCullState(QuadtreeTerrainEngine& engine, TileCullState choose) {
    osg::UserDataContainer* container = engine.getOrCreateUserDataContainer();
    const unsigned index = container->getUserObjectIndex(kTileCullStateName);
    if (index < container->getNumUserObjects()) container->removeUserObject(index);
    if (!choose) return;
    osg::ref_ptr<TileCullStateHolder> holder = new TileCullStateHolder;
    holder->setName(kTileCullStateName);
    holder->choose = std::move(choose);
    container->addUserObject(holder.get());
}

void setTilePatchesChosenApart(QuadtreeTerrainEngine& engine, bool on) { engine.setUserValue(kTilePatchesOffName, !on); }

TileCullState tileCullState(QuadtreeTerrainEngine& engine) {
    const TileCullStateHolder* holder = tileCullStateOf(engine);
    return holder ? holder->choose : TileCullState();
}

// ---- Terrain ---------------------------------------------------------------------

bool Terrain::getHeight(double lonDeg, double latDeg, double& heightM) const {
    osg::ref_ptr<QuadtreeTerrainEngine> engine;
    if (!engine_.lock(engine)) return false;
    heightM = engine->heightAt(lonDeg, latDeg);
    return true;
}

void setTileDrawHook(void (*hook)()) { tileDrawHook.store(hook, std::memory_order_release); }

}  // namespace geo
