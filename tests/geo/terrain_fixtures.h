// Shared pieces of the terrain tests: height sources, the generated
// elevation store opened in the elevation cache, and a downward ray.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"
#include "support/test_stores.h"

namespace kst_test {

// A smooth analytic relief (metres), the same everywhere a test asks.
inline double waveHeightM(double lonDeg, double latDeg) {
    return 1500.0 + 800.0 * std::sin(osg::DegreesToRadians(lonDeg) * 3.0) * std::cos(osg::DegreesToRadians(latDeg));
}

class WaveHeights : public geo::HeightSource {
public:
    double heightAt(double lonDeg, double latDeg) override { return waveHeightM(lonDeg, latDeg); }
};

// The elevation cache of the maps library as the terrain's height source,
// one caller at a time (the cache is not thread-safe). The generated store
// holds cells only in 0..0.53 E x 0.18 S..0.18 N, so points outside are 0 at
// once without taking the lock.
class ElevationCacheHeights : public geo::HeightSource {
public:
    double heightAt(double lonDeg, double latDeg) override {
        if (lonDeg < 0.0 || lonDeg > 0.53 || std::fabs(latDeg) > 0.18) return 0.0;
        std::lock_guard<std::mutex> lock(mutex_);
        return terrainHeightAt(lonDeg, latDeg);
    }

private:
    std::mutex mutex_;
};

// Opens the generated elevation store in the elevation cache (relief on, 100 %).
class ElevationStoreScope {
public:
    ElevationStoreScope() {
        elevationInputs = ElevationInputs();
        elevationInputs.terrainRelief = 1;
        std::filesystem::path stores = testStores();
        if (stores.empty()) return;
        store_ = new MBTilesStore(programPath(stores / "elevation.mbtiles").c_str(), u"", 0, 0, 0, 0, 0, 0);
        initElevationCache(store_);
    }
    ~ElevationStoreScope() {
        releaseElevationCache();
        delete store_;
        elevationInputs = ElevationInputs();
    }
    bool ok() const { return store_ && store_->status() == StoreStatus::Ok; }

private:
    MBTilesStore* store_ = nullptr;
};

// Loads the tiles a ray passes through down to the deepest level, through
// the read callback that the tiles' database options carry; keeps what it
// loaded for the next ray (tile names carry the tree's generation).
class TileLoadingReadCallback : public osgUtil::IntersectionVisitor::ReadCallback {
public:
    osg::ref_ptr<osg::Node> readNodeFile(const std::string& filename) override {
        osg::ref_ptr<osg::Node>& node = loaded_[filename];
        if (!node) node = osgDB::readRefNodeFile(filename, options.get());
        return node;
    }
    osg::ref_ptr<const osgDB::Options> options;

private:
    std::map<std::string, osg::ref_ptr<osg::Node>> loaded_;
};

// The database options of the first tile under a map node (null when none).
inline const osgDB::Options* tileDatabaseOptions(geo::MapNode& mapNode) {
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::PagedLOD& plod) override {
            if (!found) found = dynamic_cast<const osgDB::Options*>(plod.getDatabaseOptions());
        }
        const osgDB::Options* found = nullptr;
    } finder;
    mapNode.accept(finder);
    return finder.found;
}

// Height above the ellipsoid where a ray from 100 km above (lon, lat) down to
// the centre first meets the map node; NaN on a miss.
inline double rayDownHeightM(geo::MapNode& mapNode, double lonDeg, double latDeg, unsigned mask,
                             TileLoadingReadCallback* loader) {
    const osg::EllipsoidModel* e = mapNode.getEllipsoidModel();
    osg::Vec3d top;
    e->convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), 100000.0, top.x(),
                                 top.y(), top.z());
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray = new osgUtil::LineSegmentIntersector(top, osg::Vec3d());
    osgUtil::IntersectionVisitor iv(ray.get());
    iv.setTraversalMask(mask);
    if (loader) {
        loader->options = tileDatabaseOptions(mapNode);
        iv.setReadCallback(loader);
    }
    mapNode.accept(iv);
    if (!ray->containsIntersections()) return NAN;
    osg::Vec3d hit = ray->getFirstIntersection().getWorldIntersectPoint();
    double lat, lon, h;
    e->convertXYZToLatLongHeight(hit.x(), hit.y(), hit.z(), lat, lon, h);
    return h;
}

}  // namespace kst_test
