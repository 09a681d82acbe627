// Layers over tile sources and the map's ordered layer lists.
#include "geo/geo.h"

#include <algorithm>

namespace geo {

// ---- Layers -------------------------------------------------------------------

TerrainLayer::TerrainLayer(const std::string& name, const TileSourceOptions& driver)
    : name_(name), driverConfig_(driver.getConfig()) {}

// The source is opened on the first call only. sourceTried_ is set before the attempt, so a driver
// that yields no source or does not open leaves source_ null, and later calls return null without
// trying again. The returned pointer stays owned by the layer.
TileSource* TerrainLayer::tileSource() {
    std::lock_guard<std::mutex> lock(sourceMutex_);
    if (!sourceTried_) {
        sourceTried_ = true;
        source_ = createTileSource(TileSourceOptions(driverConfig_));
        if (source_ && source_->open() != TileStatus::Ok) source_.reset();
    }
    return source_.get();
}

ImageLayer::ImageLayer(const std::string& name, const TileSourceOptions& driver) : TerrainLayer(name, driver) {}

// An opacity outside 0 to 1 is pulled to the nearer end, as in setOpacity: 1.5 is stored as 1.
ImageLayer::ImageLayer(const ImageLayerOptions& options)
    : TerrainLayer(options.name().get(), options.driver()),
      opacity_(std::clamp(options.opacity().get(), 0.0f, 1.0f)),
      visible_(options.visible().get()),
      shared_(options.shared().get()),
      sampler_(options.shareTexUniformName().get()),
      matrix_(options.shareTexMatUniformName().get()) {}

void ImageLayer::setOpacity(float v) { opacity_ = std::clamp(v, 0.0f, 1.0f); }

// Filters run in list order, each on the result of the one before, and only after Ok; on another
// status, out stays as the source left it. Opacity is not applied to the pixels here.
TileStatus ImageLayer::createImage(const TileKey& key, int size, TileImage& out) {
    TileSource* src = tileSource();
    if (!src) return TileStatus::Failed;
    TileStatus st = src->createGeodeticImage(key, size, out);
    if (st == TileStatus::Ok)
        for (const auto& f : filters_) f->apply(out);
    return st;
}

ElevationLayer::ElevationLayer(const std::string& name, const TileSourceOptions& driver, float verticalScale)
    : TerrainLayer(name, driver), verticalScale_(verticalScale) {}

// Heights are passed on as the source gives them; verticalScale_ is not multiplied in here.
TileStatus ElevationLayer::createHeightField(const TileKey& key, TileHeights& out) {
    TileSource* src = tileSource();
    return src ? src->createHeightField(key, out) : TileStatus::Failed;
}

// ---- Map ----------------------------------------------------------------------

namespace {

template <class L>
int indexOfLayer(const std::vector<osg::ref_ptr<L>>& list, const L* layer) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == layer) return int(i);
    return -1;
}

// Refuses null and a layer already listed, so a layer has one index at most. Layers are matched by
// address, not by name.
template <class L>
bool addLayer(std::vector<osg::ref_ptr<L>>& list, L* layer) {
    if (!layer || indexOfLayer(list, layer) >= 0) return false;
    list.push_back(layer);
    return true;
}

template <class L>
bool removeLayer(std::vector<osg::ref_ptr<L>>& list, L* layer) {
    int i = indexOfLayer(list, layer);
    if (!layer || i < 0) return false;
    list.erase(list.begin() + i);
    return true;
}

// The index counts positions after the layer has been taken out. With A, B, C, moving A to 1
// leaves B, C and then gives B, A, C; an index of 9 is cut to 2 and gives B, C, A. A move to the
// current position still returns true and so raises the revision.
template <class L>
bool moveLayer(std::vector<osg::ref_ptr<L>>& list, L* layer, unsigned index) {
    int from = indexOfLayer(list, layer);
    if (!layer || from < 0) return false;
    // The list may hold the last reference, in which case erase would delete the layer before it
    // is inserted again.
    osg::ref_ptr<L> keep = list[size_t(from)];
    list.erase(list.begin() + from);
    size_t to = std::min<size_t>(index, list.size());
    list.insert(list.begin() + long(to), keep);
    return true;
}

}  // namespace

// Runs the change under the lock and adds 1 to the revision if it returned true, 0 if not. The
// change must not call the locking methods of Map, because std::mutex cannot be taken twice by one
// thread.
template <class F>
bool Map::editLayers(F change) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool changed = change();
    revision_ += changed;
    return changed;
}

bool Map::addImageLayer(ImageLayer* layer) {
    return editLayers([&] { return addLayer(imageLayers_, layer); });
}

bool Map::removeImageLayer(ImageLayer* layer) {
    return editLayers([&] { return removeLayer(imageLayers_, layer); });
}

bool Map::moveImageLayer(ImageLayer* layer, unsigned index) {
    return editLayers([&] { return moveLayer(imageLayers_, layer, index); });
}

int Map::getImageLayerIndex(const ImageLayer* layer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return indexOfLayer(imageLayers_, layer);
}

// Returns a copy, so a caller can walk it without the lock; its references keep the layers alive
// even if they are removed from the map meanwhile.
std::vector<osg::ref_ptr<ImageLayer>> Map::getImageLayers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageLayers_;
}

bool Map::addElevationLayer(ElevationLayer* layer) {
    return editLayers([&] { return addLayer(elevationLayers_, layer); });
}

bool Map::removeElevationLayer(ElevationLayer* layer) {
    return editLayers([&] { return removeLayer(elevationLayers_, layer); });
}

bool Map::moveElevationLayer(ElevationLayer* layer, unsigned index) {
    return editLayers([&] { return moveLayer(elevationLayers_, layer, index); });
}

int Map::getElevationLayerIndex(const ElevationLayer* layer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return indexOfLayer(elevationLayers_, layer);
}

std::vector<osg::ref_ptr<ElevationLayer>> Map::getElevationLayers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elevationLayers_;
}

unsigned Map::getRevision() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return revision_;
}

}  // namespace geo
