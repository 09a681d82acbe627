// ocean_sea_in_view.cpp: the water's passes only while sea can be in view.
// The cells come from the Earth's first land mask, read off the UI thread at
// its finest level up to 2 (the installed mask's own resolution) the first
// time a frame asks with that mask; until they are in, and without a mask,
// the water draws.
#include <algorithm>
#include <chrono>

#include <osg/Camera>
#include <osg/Vec3f>

#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/ocean/nodes/ocean_nodes.h"

namespace KST {
namespace {

constexpr uint32_t kFinestMaskLevel = 2;
constexpr double kReliefM = 11000.0;  // the deepest trench, the highest peak and some

std::shared_ptr<const SeaCells> cellsOfMask(osg::ref_ptr<geo::ImageLayer> layer) {
    auto cells = std::make_shared<SeaCells>();
    geo::TileSource* source = layer->tileSource();
    const geo::Profile& geodetic = geo::profileOf(geo::ProfileKind::GlobalGeodetic);
    const uint32_t level = source ? std::clamp(kFinestMaskLevel, source->minLevel(), source->maxLevel()) : 0;
    for (uint32_t y = 0; y < geo::tilesHigh(geodetic, level); ++y)
        for (uint32_t x = 0; x < geo::tilesWide(geodetic, level); ++x) {
            const geo::TileKey key{level, x, y};
            const geo::Extent e = geo::tileExtent(geodetic, key);
            geo::TileImage image;
            if (source && layer->createImage(key, 512, image) == geo::TileStatus::Ok &&
                image.rgba.size() == size_t(image.width) * size_t(image.height) * 4)
                cells->markMaskTexels(image.rgba.data(), image.width, image.height, e.xMin, e.yMin, e.xMax, e.yMax);
            else
                cells->markArea(e.xMin, e.yMin, e.xMax, e.yMax);
        }
    cells->finish();
    return cells;
}

}  // namespace

SeaInView::SeaInView(Earth* earth, osg::Camera* mainCamera) : earth(earth), mainCamera(mainCamera) {}

SeaInView::~SeaInView() {
    if (pending_.valid()) pending_.wait();
}

geo::ImageLayer* SeaInView::maskLayer() const {
    if (!earth || !earth->landMaskUsedUniform.valid()) return nullptr;
    osg::Vec3f used;
    earth->landMaskUsedUniform->get(used);
    return used.x() > 0.5f ? earth->landMaskLayers[0].get() : nullptr;
}

void SeaInView::follow(geo::ImageLayer* layer) {
    if (layer == layer_.get()) return;
    if (pending_.valid()) pending_.wait();
    layer_ = layer;
    cells_ = nullptr;
    pending_ = {};
    if (layer) pending_ = std::async(std::launch::async, cellsOfMask, osg::ref_ptr<geo::ImageLayer>(layer));
}

bool SeaInView::inView() {
    if (alwaysDraw) return true;
    follow(maskLayer());
    if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        cells_ = pending_.get();
    osg::ref_ptr<osg::Camera> camera;
    if (!cells_ || !mainCamera.lock(camera)) return true;
    SeaView view;
    view.view = toOceanMatrix(camera->getViewMatrix());
    view.projection = toOceanMatrix(camera->getProjectionMatrix());
    view.reliefM = kReliefM * std::max(1.0, double(earth->getVerticalScale()));
    return seaInView(*cells_, view);
}

bool SeaInView::waitForCells() {
    follow(maskLayer());
    if (pending_.valid()) cells_ = pending_.get();
    return cells_ != nullptr;
}

void SeaInViewCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (!sea || sea->inView()) traverse(node, nv);
}

SeaInView* seaInView(const Ocean& ocean) {
    auto* callback = dynamic_cast<const SeaInViewCullCallback*>(ocean.getCullCallback());
    return callback ? callback->sea.get() : nullptr;
}

}  // namespace KST
