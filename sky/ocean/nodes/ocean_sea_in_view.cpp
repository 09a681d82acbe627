// ocean_sea_in_view.cpp: the water's passes only while sea can be in view.
// The cells come from the Earth's first land mask, read off the UI thread at
// its finest level up to 2 (the installed mask's own resolution) the first
// time a frame asks with that mask; until they are in, and without a mask,
// the water draws. With the cells come the mask's inland distances, which
// the water's vertex shader reads to turn away its triangles well inside land.
#include <algorithm>
#include <chrono>

#include <osg/Camera>
#include <osg/Image>
#include <osg/StateSet>
#include <osg/Texture2D>
#include <osg/Uniform>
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

// The distances as a texture: one byte a texel, filtered linearly (a
// distance field stays one between neighbours), repeated round the globe.
// Until the cells are in, one texel of distance 0.
osg::ref_ptr<osg::Image> noInlandImage() {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(1, 1, 1, GL_RED, GL_UNSIGNED_BYTE);
    image->setInternalTextureFormat(GL_R8);
    image->data()[0] = 0;
    return image;
}

// The cells' distances as the texture's picture, read where the cells keep
// them: a copy would hold the 2 MB twice for as long as the water lives. The
// picture holds the cells.
class CellsInlandImage : public osg::Image {
public:
    explicit CellsInlandImage(std::shared_ptr<const SeaCells> cells) : cells_(std::move(cells)) {
        setImage(SeaCells::kInlandColumns, SeaCells::kInlandRows, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE,
                 const_cast<uint8_t*>(cells_->inlandDistance().data()), osg::Image::NO_DELETE);
    }

private:
    std::shared_ptr<const SeaCells> cells_;
};

osg::ref_ptr<osg::Texture2D> inlandTexture(osg::Image* image) {
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image);
    t->setInternalFormat(GL_R8);
    t->setResizeNonPowerOfTwoHint(false);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    return t;
}

}  // namespace

SeaInView::SeaInView(Earth* earth, osg::Camera* mainCamera, osg::StateSet* water)
    : earth(earth), mainCamera(mainCamera), water_(water) {
    if (!water) return;
    inlandUsed_ = new osg::Uniform("inlandUsed", 0.0f);
    water->setTextureAttributeAndModes(kInlandUnit, inlandTexture(noInlandImage().get()).get(),
                                       osg::StateAttribute::ON);
    water->addUniform(new osg::Uniform("inlandSampler", kInlandUnit));
    water->addUniform(inlandUsed_.get());
}

void SeaInView::takeCells(std::shared_ptr<const SeaCells> cells) {
    cells_ = std::move(cells);
    osg::ref_ptr<osg::StateSet> water;
    if (!water_.lock(water)) return;
    if (cells_ && cells_->inlandDistance().size() == size_t(SeaCells::kInlandColumns) * SeaCells::kInlandRows) {
        osg::ref_ptr<osg::Image> image = new CellsInlandImage(cells_);
        water->setTextureAttributeAndModes(kInlandUnit, inlandTexture(image.get()).get(), osg::StateAttribute::ON);
    }
    inlandUsed_->set(cells_ ? 1.0f : 0.0f);
}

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
    takeCells(nullptr);
    pending_ = {};
    if (layer) pending_ = std::async(std::launch::async, cellsOfMask, osg::ref_ptr<geo::ImageLayer>(layer));
}

bool SeaInView::inView() {
    if (alwaysDraw) return true;
    follow(maskLayer());
    if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        takeCells(pending_.get());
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
    if (pending_.valid()) takeCells(pending_.get());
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
