// Imagery of the terrain tiles: every image layer of the map gets a texture
// image unit, and every tile one texture per layer with the matrix that maps
// the tile's coordinates into it (the layer's own tile, or an ancestor's part
// where the layer has no deeper tile).
//
// Uniforms on the engine's state set (N image layers, index = map order):
//   sampler2D "oe_layer_tex<i>"        unit of layer i (a shared layer: its
//                                      sampler name instead)
//   float     "oe_layer_opacity"[N]    opacity 0..1, live
//   float     "oe_layer_visible"[N]    1 visible, 0 hidden, live
//   vec3      "oe_layer_filter"[F]     RGB offsets of the colour filters, live,
//                                      layer by layer in filter order
//   vec4      "oe_terrain_color"       ground colour under all layers
// Uniforms on each tile's state set:
//   mat4      "oe_layer_texmat<i>"     tile coordinates -> texture coordinates
//                                      (a shared layer: its matrix name)
#include "geo/terrain_internal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <list>
#include <map>
#include <tuple>

#include <osg/FrameStamp>
#include <osg/Image>
#include <osg/State>
#include <osg/Texture2D>
#include <osg/observer_ptr>

namespace geo {

namespace {

constexpr int kLayerImageSize = 256;     // texels per tile edge
constexpr size_t kCachedTextures = 256;  // decoded tiles kept for reuse by children

void setTileTextureModes(osg::Texture2D* t) {
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    t->setResizeNonPowerOfTwoHint(false);
}

osg::ref_ptr<osg::Texture2D> makeTexture(osg::Image* image) {
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image);
    setTileTextureModes(t.get());
    return t;
}

// Level k + 1 of a mipmap chain from level k (w x h texels at `from`).
void halveLevel(const uint8_t* from, int w, int h, uint8_t* to) {
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    for (int y = 0; y < hh; ++y) {
        const uint8_t* row0 = from + size_t(2 * y) * w * 4;
        const uint8_t* row1 = from + size_t(std::min(2 * y + 1, h - 1)) * w * 4;
        for (int x = 0; x < hw; ++x) {
            const size_t a = size_t(2 * x) * 4, b = size_t(std::min(2 * x + 1, w - 1)) * 4;
            for (int c = 0; c < 4; ++c)
                *to++ = uint8_t((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
        }
    }
}

// The layer's picture of a tile, null where its source has none; a root
// tile read ahead for the layer's source is taken from there.
osg::ref_ptr<osg::Image> decodeTile(ImageLayer* layer, const TileKey& key) {
    if (!layer) return nullptr;
    if (key.level == 0)
        if (osg::ref_ptr<osg::Image> ahead = takeRootImageAhead(layer->driverConfig(), key)) return ahead;
    return decodeSourceTile(layer->tileSource(), key);
}

// A tile's texture lets its picture go once the GL driver holds it: nothing
// on the CPU reads a tile's texels again. A context that has no texture
// object for it (another context, or one whose objects were released) gets
// the picture decoded again from the layer's source before the upload, in
// the draw that needs it, so the tile is never drawn without its picture.
// It notes the last frame that drew it and the last one in which its tile
// was replaced by the tile's children.
class TileTexture : public osg::Texture2D {
public:
    TileTexture(osg::Image* image, ImageLayer* layer, const TileKey& key)
        : osg::Texture2D(image), layer_(layer), key_(key) {
        setTileTextureModes(this);
    }
    void apply(osg::State& state) const override {
        const unsigned context = state.getContextID();
        auto* self = const_cast<TileTexture*>(this);
        if (const osg::FrameStamp* fs = state.getFrameStamp()) drawnFrame_ = fs->getFrameNumber();
        if (!_image.valid() && !getTextureObject(context)) {
            osg::ref_ptr<ImageLayer> layer;
            if (layer_.lock(layer)) self->setImage(decodeTile(layer.get(), key_).get());
        }
        osg::Texture2D::apply(state);
        if (_image.valid() && getTextureObject(context)) self->_image = nullptr;
    }
    void markCovered(unsigned frame) { coveredFrame_ = frame; }
    // Replaced by its tile's children in `frame` and not drawn in it.
    bool coveredOnlyIn(unsigned frame) const { return coveredFrame_ == frame && drawnFrame_ != frame; }

private:
    osg::observer_ptr<ImageLayer> layer_;
    TileKey key_;
    mutable std::atomic<unsigned> drawnFrame_{~0u};
    std::atomic<unsigned> coveredFrame_{~0u};
};

// Names that can stand in GLSL as they are (a layer's sampler and matrix names
// go into the generated shader).
bool isGlslIdentifier(const std::string& s) {
    if (s.empty() || s.size() > 64 || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return s.compare(0, 3, "gl_") != 0;
}

}  // namespace

osg::ref_ptr<osg::Image> decodeSourceTile(TileSource* src, const TileKey& key) {
    TileImage tile;
    if (src && src->createGeodeticImage(key, kLayerImageSize, tile) == TileStatus::Ok && tile.width > 0 &&
        tile.rgba.size() == size_t(tile.width) * tile.height * 4)
        return imageFromTile(tile);
    return nullptr;
}

// The shared textures of decoded tiles: (layer, level, x, y) -> texture, null
// where the layer has no tile. Pager threads share it; a thread that wants a
// tile another thread is decoding waits for that one instead of decoding it
// again.
class LayerTextureCache {
public:
    osg::ref_ptr<osg::Texture2D> texture(ImageLayer* layer, const TileKey& key) {
        Key k{layer, key.level, key.x, key.y};
        std::promise<osg::ref_ptr<osg::Texture2D>> mine;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            auto found = entries_.find(k);
            if (found != entries_.end()) {
                ages_.splice(ages_.begin(), ages_, found->second.age);
                return found->second.texture;
            }
            auto loading = loading_.find(k);
            if (loading != loading_.end()) {
                std::shared_future<osg::ref_ptr<osg::Texture2D>> other = loading->second;
                lock.unlock();
                return other.get();
            }
            loading_[k] = mine.get_future().share();
        }
        osg::ref_ptr<osg::Texture2D> tex;
        if (osg::ref_ptr<osg::Image> image = decodeTile(layer, key)) tex = new TileTexture(image.get(), layer, key);
        std::lock_guard<std::mutex> lock(mutex_);
        loading_.erase(k);
        mine.set_value(tex);
        if (entries_.size() >= kCachedTextures) {
            entries_.erase(ages_.back());
            ages_.pop_back();
        }
        ages_.push_front(k);
        entries_[k] = Entry{tex, ages_.begin()};
        return tex;
    }

    // Releases in the state's context the texture objects of the textures
    // replaced by their tiles' children in its last frame and not drawn in it.
    unsigned releaseCovered(osg::State& state) {
        const osg::FrameStamp* fs = state.getFrameStamp();
        if (!fs) return 0;
        const unsigned frame = fs->getFrameNumber(), context = state.getContextID();
        std::vector<osg::ref_ptr<osg::Texture2D>> covered;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& entry : entries_) {
                auto* tile = dynamic_cast<TileTexture*>(entry.second.texture.get());
                if (tile && tile->coveredOnlyIn(frame) && tile->getTextureObject(context)) covered.push_back(tile);
            }
        }
        for (const auto& t : covered) t->releaseGLObjects(&state);
        return unsigned(covered.size());
    }

private:
    using Key = std::tuple<const ImageLayer*, uint32_t, uint32_t, uint32_t>;
    struct Entry {
        osg::ref_ptr<osg::Texture2D> texture;
        std::list<Key>::iterator age;
    };
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::list<Key> ages_;
    std::map<Key, std::shared_future<osg::ref_ptr<osg::Texture2D>>> loading_;
};

osg::Matrixf ancestorTextureMatrix(const TileKey& key, const TileKey& ancestor) {
    const uint32_t d = key.level - ancestor.level;
    const double span = double(1u << d);
    const double col = double(key.x) - double(ancestor.x) * span;
    const double rowFromNorth = double(key.y) - double(ancestor.y) * span;
    const double rowFromSouth = span - 1.0 - rowFromNorth;
    return osg::Matrixf::scale(1.0 / span, 1.0 / span, 1.0) *
           osg::Matrixf::translate(col / span, rowFromSouth / span, 0.0);
}

TileImagery::TileImagery() : cache(std::make_shared<LayerTextureCache>()) {
    osg::ref_ptr<osg::Image> clear = new osg::Image;
    clear->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    std::fill_n(clear->data(), 4, 0);
    empty = makeTexture(clear.get());
    empty->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
}

std::vector<LayerBinding> layerBindings(Map& map) { return layerBindings(map.getImageLayers()); }

std::vector<LayerBinding> layerBindings(const std::vector<osg::ref_ptr<ImageLayer>>& layers) {
    std::vector<LayerBinding> out;
    int index = 0, filterBase = 0;
    for (const auto& layer : layers) {
        LayerBinding b;
        b.layer = layer;
        b.index = index;
        b.shared = layer->isShared() && isGlslIdentifier(layer->shareTexUniformName());
        b.sampler = b.shared ? layer->shareTexUniformName() : "oe_layer_tex" + std::to_string(index);
        b.matrix = b.shared && isGlslIdentifier(layer->shareTexMatUniformName())
                       ? layer->shareTexMatUniformName()
                       : "oe_layer_texmat" + std::to_string(index);
        b.filterBase = filterBase;
        b.filterCount = int(layer->getColorFilters().size());
        filterBase += b.filterCount;
        out.push_back(std::move(b));
        ++index;
    }
    return out;
}

void bindImagery(std::shared_ptr<TileImagery>& imagery, const std::shared_ptr<TileImagery>& previous,
                 QuadtreeTerrainEngine& engine) {
    imagery = std::make_shared<TileImagery>();
    if (previous) imagery->cache = previous->cache;
    osg::StateSet* ss = engine.getOrCreateStateSet();
    if (previous) {
        for (const LayerBinding& b : previous->layers) {
            ss->removeUniform(b.sampler);
            if (!b.fixedUnit) engine.releaseTextureImageUnit(b.unit);
        }
    }
    imagery->layers = engine.getMap() ? layerBindings(*engine.getMap()) : std::vector<LayerBinding>();
    for (LayerBinding& b : imagery->layers) {
        int unit = b.layer->isShared() ? b.layer->shareImageUnit() : -1;
        if (unit >= 0) {
            engine.setTextureImageUnitOffLimits(unit);  // the layer's documented unit
            b.fixedUnit = true;
        } else if (!engine.reserveTextureImageUnit(unit, "terrain image layer")) {
            unit = -1;
        }
        b.unit = unit;
        if (unit >= 0) ss->addUniform(new osg::Uniform(b.sampler.c_str(), unit));
    }
    syncImageryUniforms(*imagery, engine);
}

void syncImageryUniforms(TileImagery& imagery, QuadtreeTerrainEngine& engine) {
    osg::StateSet* ss = engine.getOrCreateStateSet();
    const unsigned n = unsigned(imagery.layers.size());
    if (n == 0) return;
    osg::Uniform* opacity = ss->getUniform("oe_layer_opacity");
    if (!opacity || opacity->getNumElements() != n) {
        opacity = new osg::Uniform(osg::Uniform::FLOAT, "oe_layer_opacity", int(n));
        ss->addUniform(opacity);
    }
    osg::Uniform* visible = ss->getUniform("oe_layer_visible");
    if (!visible || visible->getNumElements() != n) {
        visible = new osg::Uniform(osg::Uniform::FLOAT, "oe_layer_visible", int(n));
        ss->addUniform(visible);
    }
    const LayerBinding& last = imagery.layers.back();
    const unsigned filters = unsigned(last.filterBase + last.filterCount);
    osg::Uniform* offsets = filters ? ss->getUniform("oe_layer_filter") : nullptr;
    if (filters && (!offsets || offsets->getNumElements() != filters)) {
        offsets = new osg::Uniform(osg::Uniform::FLOAT_VEC3, "oe_layer_filter", int(filters));
        ss->addUniform(offsets);
    }
    for (const LayerBinding& b : imagery.layers) {
        opacity->setElement(b.index, b.layer->getOpacity());
        visible->setElement(b.index, b.layer->getVisible() ? 1.0f : 0.0f);
        const auto& fs = b.layer->getColorFilters();
        for (int k = 0; k < b.filterCount && k < int(fs.size()); ++k) {
            const float* o = fs[k]->getRGBOffset();
            offsets->setElement(b.filterBase + k, osg::Vec3f(o[0], o[1], o[2]));
        }
    }
}

// The mipmaps are made here, on the pager's threads, so that the driver does
// not build them on the drawing thread when the tile is first drawn (10 to
// 40 ms a tile with llvmpipe, which blits level by level).
osg::ref_ptr<osg::Image> imageFromTile(const TileImage& tile) {
    if (tile.width <= 0 || tile.height <= 0) return nullptr;
    osg::Image::MipmapDataType offsets;
    size_t total = size_t(tile.width) * tile.height * 4;
    for (int w = tile.width, h = tile.height; w > 1 || h > 1;) {
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        offsets.push_back(unsigned(total));
        total += size_t(w) * h * 4;
    }
    auto* data = new unsigned char[total];
    const size_t row = size_t(tile.width) * 4;
    for (int y = 0; y < tile.height; ++y)
        std::copy_n(&tile.rgba[size_t(tile.height - 1 - y) * row], row, data + size_t(y) * row);
    int w = tile.width, h = tile.height;
    const unsigned char* level = data;
    for (unsigned offset : offsets) {
        halveLevel(level, w, h, data + offset);
        level = data + offset, w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->setImage(tile.width, tile.height, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, data, osg::Image::USE_NEW_DELETE);
    image->setMipmapLevels(offsets);
    return image;
}

bool imageryLayoutChanged(const TileImagery& imagery) {
    for (const LayerBinding& b : imagery.layers)
        if (int(b.layer->getColorFilters().size()) != b.filterCount) return true;
    return false;
}

double tileTexelSizeM(const TileImagery* imagery, const TileKey& key, double tileWidthM) {
    if (!imagery) return 0.0;
    double texelM = 0.0;
    for (const LayerBinding& b : imagery->layers) {
        TileSource* src = b.layer->tileSource();
        if (b.unit < 0 || !src || src->maxLevel() <= key.level) continue;
        const bool onlySampled = b.shared && !b.layer->getVisible();
        texelM = std::max(texelM, tileWidthM / kLayerImageSize / (onlySampled ? kSampledTexelPixels : 1.0));
    }
    return texelM;
}

void applyTileImagery(const std::shared_ptr<TileImagery>& imagery, const TileKey& key, osg::StateSet& state) {
    if (!imagery) return;
    for (const LayerBinding& b : imagery->layers) {
        if (b.unit < 0) continue;
        osg::ref_ptr<osg::Texture2D> tex;
        TileKey ancestor = key;
        TileSource* src = b.layer->tileSource();
        if (src) {
            const uint32_t top = std::min(key.level, src->maxLevel());
            for (int64_t level = top; level >= int64_t(src->minLevel()) && !tex; --level) {
                const uint32_t d = key.level - uint32_t(level);
                ancestor = {uint32_t(level), key.x >> d, key.y >> d};
                tex = imagery->cache->texture(b.layer.get(), ancestor);
            }
        }
        if (!tex) ancestor = key;
        state.setTextureAttribute(b.unit, tex ? tex.get() : imagery->empty.get());
        state.addUniform(new osg::Uniform(b.matrix.c_str(), ancestorTextureMatrix(key, ancestor)));
    }
}

void markTileTexturesCovered(const osg::StateSet& state, unsigned frame) {
    for (unsigned unit = 0; unit < state.getTextureAttributeList().size(); ++unit)
        if (auto* t = dynamic_cast<const TileTexture*>(state.getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
            const_cast<TileTexture*>(t)->markCovered(frame);
}

unsigned releaseCoveredTileTextures(TileImagery& imagery, osg::State& state) {
    return imagery.cache ? imagery.cache->releaseCovered(state) : 0;
}

}  // namespace geo
