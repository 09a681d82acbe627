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

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osgDB/Options>
#include <osgDB/ReadFile>

namespace geo {

// ---- 1. Tile geometry ----------------------------------------------------------

namespace {

double wrapLongitude(double lonDeg) {
    while (lonDeg > 180.0) lonDeg -= 360.0;
    while (lonDeg < -180.0) lonDeg += 360.0;
    return lonDeg;
}

osg::Vec3d ellipsoidUp(const osg::EllipsoidModel& e, const osg::Vec3d& p) {
    return e.computeLocalUpVector(p.x(), p.y(), p.z());
}

// Adds the skirt of one edge: a copy of its vertices lowered by depth, and
// two triangles per edge segment.
void addSkirt(const std::vector<unsigned>& edge, double depth, const osg::EllipsoidModel& e,
              const osg::Vec3d& origin, osg::Vec3Array& v, osg::Vec3Array& nrm, osg::Vec3Array& tc,
              osg::DrawElementsUShort& tri) {
    unsigned first = v.size();
    for (unsigned i : edge) {
        osg::Vec3d world = osg::Vec3d(v[i]) + origin;
        v.push_back(osg::Vec3f(world - ellipsoidUp(e, world) * depth - origin));
        nrm.push_back(nrm[i]);
        tc.push_back(tc[i]);
    }
    for (unsigned k = 0; k + 1 < edge.size(); ++k) {
        unsigned a = edge[k], b = edge[k + 1], c = first + k, d = first + k + 1;
        for (unsigned idx : {a, c, b, b, c, d}) tri.push_back(GLushort(idx));
    }
}

}  // namespace

TileGeometry buildTileGeometry(const TileKey& key, const TileBuildInputs& in) {
    const Extent ext = tileExtent(profileOf(ProfileKind::GlobalGeodetic), key);
    const int n = in.vertices;
    const double dLon = (ext.xMax - ext.xMin) / (n - 1), dLat = (ext.yMax - ext.yMin) / (n - 1);
    const osg::EllipsoidModel& e = *in.ellipsoid;
    auto toWorld = [&](double lonDeg, double latDeg, double h) {
        osg::Vec3d p;
        e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), h, p.x(),
                                    p.y(), p.z());
        return p;
    };
    TileGeometry out;
    out.origin = toWorld((ext.xMin + ext.xMax) / 2, (ext.yMin + ext.yMax) / 2, 0.0);

    // Positions on an (n + 2)^2 grid: one ring outside the tile, so that
    // normals on the edges match the neighbours' (rows from the south).
    const int g = n + 2;
    std::vector<osg::Vec3d> world(size_t(g) * g);
    std::vector<float> raw(size_t(g) * g);
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            double lon = ext.xMin + (i - 1) * dLon;
            double lat = std::clamp(ext.yMin + (j - 1) * dLat, -90.0, 90.0);
            double h = in.heights ? in.heights->heightAt(wrapLongitude(lon), lat) : 0.0;
            raw[size_t(j) * g + i] = float(h);
            world[size_t(j) * g + i] = toWorld(lon, lat, h * in.verticalScale);
        }

    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array, nrm = new osg::Vec3Array, tc = new osg::Vec3Array;
    v->reserve(size_t(n) * n + 4 * n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const osg::Vec3d& p = world[size_t(j) * g + i];
            osg::Vec3d east = world[size_t(j) * g + i + 1] - world[size_t(j) * g + i - 1];
            osg::Vec3d north = world[size_t(j + 1) * g + i] - world[size_t(j - 1) * g + i];
            osg::Vec3d up = east ^ north;
            if (up.length2() < 1e-6 * (east.length2() + north.length2() + 1e-12)) up = ellipsoidUp(e, p);
            up.normalize();
            v->push_back(osg::Vec3f(p - out.origin));
            nrm->push_back(osg::Vec3f(up));
            tc->push_back(osg::Vec3f(float(i - 1) / (n - 1), float(j - 1) / (n - 1), raw[size_t(j) * g + i]));
        }
    osg::ref_ptr<osg::DrawElementsUShort> tri = new osg::DrawElementsUShort(GL_TRIANGLES);
    auto at = [n](int i, int j) { return unsigned(j * n + i); };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
            for (unsigned idx : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                tri->push_back(GLushort(idx));

    const double widthM = (ext.yMax - ext.yMin) * e.getRadiusEquator() * M_PI / 180.0;
    const double depth = tileSkirtDepthM(widthM, in.skirtRatio);
    std::vector<unsigned> south, north, west, east;
    for (int k = 0; k < n; ++k) {
        south.push_back(at(k, 0)), north.push_back(at(k, n - 1));
        west.push_back(at(0, k)), east.push_back(at(n - 1, k));
    }
    for (const auto* edge : {&south, &north, &west, &east}) addSkirt(*edge, depth, e, out.origin, *v, *nrm, *tc, *tri);

    osg::ref_ptr<osg::Geometry> geom = new osg::Geometry;
    geom->setUseDisplayList(false);
    geom->setUseVertexBufferObjects(true);
    geom->setVertexArray(v.get());
    geom->setNormalArray(nrm.get(), osg::Array::BIND_PER_VERTEX);
    geom->setTexCoordArray(0, tc.get(), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array(1);
    (*colour)[0].set(1, 1, 1, 1);
    geom->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    geom->addPrimitiveSet(tri.get());
    out.geometry = geom;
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
        osg::ref_ptr<osg::Group> group = new osg::Group;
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
    if (impl_->imagery) syncImageryUniforms(*impl_->imagery, *this);
}

void QuadtreeTerrainEngine::rebuild() {
    if (map_) impl_->mapRevision = map_->getRevision();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->heights = impl_->userHeights ? impl_->userHeights : createElevationLayerHeights(map_.get());
    }
    std::shared_ptr<TileImagery> imagery;
    bindImagery(imagery, impl_->imagery, *this);
    installTerrainShaders(*this, *imagery);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->imagery = imagery;
    }
    unsigned generation = ++impl_->generation;
    osg::ref_ptr<osg::Group> tiles = new osg::Group;
    const Profile& p = profileOf(ProfileKind::GlobalGeodetic);
    for (uint32_t y = 0; y < tilesHigh(p, 0); ++y)
        for (uint32_t x = 0; x < tilesWide(p, 0); ++x)
            if (osg::ref_ptr<osg::Node> tile = createTileNode({0, x, y}, generation)) tiles->addChild(tile.get());
    if (impl_->tiles) removeChild(impl_->tiles.get());
    impl_->tiles = tiles;
    addChild(tiles.get());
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
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(tg.geometry.get());
    osg::ref_ptr<osg::MatrixTransform> xform = new osg::MatrixTransform(osg::Matrixd::translate(tg.origin));
    xform->addChild(geode.get());
    std::shared_ptr<TileImagery> imagery;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        imagery = impl_->imagery;
    }
    applyTileImagery(imagery, key, *xform->getOrCreateStateSet());
    ++impl_->tilesBuilt;

    if (key.level >= options_.maxLOD().get()) return xform;
    osg::BoundingSphere bound = xform->getBound();
    osg::ref_ptr<osg::PagedLOD> plod = new osg::PagedLOD;
    plod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
    plod->setCenter(bound.center());
    plod->setRadius(bound.radius());
    plod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
    const float split = float(tileSplitPixels(in.vertices, options_.minTileRangeFactor().get()));
    plod->addChild(xform.get(), 0.0f, split);
    plod->setFileName(1, childrenFileName(generation, key));
    plod->setRange(1, split, FLT_MAX);
    plod->setDatabaseOptions(impl_->pagerOptions.get());
    return plod;
}

// ---- Terrain ---------------------------------------------------------------------

bool Terrain::getHeight(double lonDeg, double latDeg, double& heightM) const {
    osg::ref_ptr<QuadtreeTerrainEngine> engine;
    if (!engine_.lock(engine)) return false;
    heightM = engine->heightAt(lonDeg, latDeg);
    return true;
}

}  // namespace geo
