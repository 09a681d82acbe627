// Tile sources: the driver table, tile decoding, heights and the resampling
// of Web-Mercator tiles onto global-geodetic tiles.
#include "geo/tile_source_drivers.h"

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

namespace geo {
namespace {

struct TileSourceDriver {
    const char* name;  // the options' "driver"
    std::unique_ptr<TileSource> (*make)(const TileSourceOptions& options);
};
// Names here must be lower case, because createTileSource lowers the option's text before
// comparing.
const TileSourceDriver kTileSourceDrivers[] = {
    {"mbtiles", makeMBTilesSource},
    {"tms", makeTmsSource},
    {"xyz", makeXyzSource},
};

// JPEG XL tiles of 8-bit samples straight into RGBA: colour images as they
// are (opaque where they have no alpha), grey and grey+alpha spread over RGB.
class RgbaTileSink : public JxlSink {
public:
    explicit RgbaTileSink(TileImage& out) : out_(out) {}
    // Runs before buffer() and finish(), which both rely on the size and channel layout recorded
    // here. Returning false refuses the image before any pixel memory is allocated.
    bool choose(const JxlBasicInfo& info, JxlPixelFormat& format) override {
        const uint32_t channels = info.num_color_channels + info.num_extra_channels;
        if (info.xsize == 0 || info.ysize == 0 || info.xsize > kMaxTileSide || info.ysize > kMaxTileSide ||
            info.bits_per_sample > 8 || channels < 1 || channels > 4)
            return false;
        grey_ = info.num_color_channels < 3;
        // Grey images are taken with at most one further channel, which finish() reads as alpha; a
        // colour image is requested as four channels and needs no spreading afterwards.
        greyChannels_ = std::min(channels, 2u);
        out_.width = int(info.xsize);
        out_.height = int(info.ysize);
        format = {grey_ ? greyChannels_ : 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        return true;
    }
    void* buffer(size_t bytes) override {
        const size_t pixels = size_t(out_.width) * size_t(out_.height);
        // Colour samples land directly in the output image, while grey ones go to a side buffer
        // because they must be widened to four bytes a pixel. A byte count that disagrees with the
        // chosen layout yields null rather than a wrongly sized buffer.
        if (!grey_) {
            if (bytes != pixels * 4) return nullptr;
            out_.rgba.resize(bytes);
            return out_.rgba.data();
        }
        if (bytes != pixels * greyChannels_) return nullptr;
        greySamples_.resize(bytes);
        return greySamples_.data();
    }
    // Grey samples over RGB (alpha opaque unless the image has it).
    void finish() {
        if (!grey_) return;
        const size_t pixels = size_t(out_.width) * size_t(out_.height);
        out_.rgba.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* s = &greySamples_[i * greyChannels_];
            uint8_t* d = &out_.rgba[i * 4];
            d[0] = d[1] = d[2] = s[0];
            d[3] = greyChannels_ == 2 ? s[1] : 255;
        }
    }

private:
    TileImage& out_;
    bool grey_ = false;
    uint32_t greyChannels_ = 1;
    std::vector<uint8_t> greySamples_;
};

// Decodes into a local image and moves it out at the end, so a failure leaves the caller's image
// as it was.
bool decodeJxlTile(const uint8_t* bytes, size_t size, TileImage& out) {
    TileImage decoded;
    RgbaTileSink sink(decoded);
    JxlBasicInfo info{};
    if (!decodeJxl(bytes, size, sink, &info)) return false;
    sink.finish();
    out = std::move(decoded);
    return true;
}

// An OpenSceneGraph image of 8-bit samples to RGBA rows top first (OSG's
// image plugins put the bottom row first).
bool rgbaFromOsgImage(const osg::Image& img, TileImage& out) {
    if (img.getDataType() != GL_UNSIGNED_BYTE || img.s() <= 0 || img.t() <= 0 || img.r() != 1) return false;
    int channels;
    switch (img.getPixelFormat()) {
    case GL_LUMINANCE: channels = 1; break;
    case GL_LUMINANCE_ALPHA: channels = 2; break;
    case GL_RGB: channels = 3; break;
    case GL_RGBA: channels = 4; break;
    default: return false;
    }
    out.width = img.s();
    out.height = img.t();
    // Filling with 255 makes the pixels opaque in advance; the loop writes alpha only for the
    // formats that carry it.
    out.rgba.assign(size_t(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y) {
        // Flips the rows: output row 0 reads the image's last row, t - 1, which is the northern
        // edge of the tile.
        const unsigned char* row = img.data(0, out.height - 1 - y);
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* s = row + x * channels;
            uint8_t* d = &out.rgba[(size_t(y) * out.width + x) * 4];
            d[0] = s[0];
            d[1] = channels >= 3 ? s[1] : s[0];
            d[2] = channels >= 3 ? s[2] : s[0];
            if (channels == 2 || channels == 4) d[3] = s[channels - 1];
        }
    }
    return true;
}

bool decodeWithPlugins(const std::string& format, const uint8_t* bytes, size_t size, TileImage& out) {
    std::string ext = format == "jpeg" ? "jpg" : format;
    osgDB::ReaderWriter* rw = osgDB::Registry::instance()->getReaderWriterForExtension(ext);
    if (!rw) return false;
    // A plugin that throws counts as a tile that failed to decode, so the exception doesn't reach
    // the caller.
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
        osgDB::ReaderWriter::ReadResult rr = rw->readImage(in);
        return rr.validImage() && rgbaFromOsgImage(*rr.getImage(), out);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

std::unique_ptr<TileSource> createTileSource(const TileSourceOptions& options) {
    std::string driver = lowerAscii(options.driver().get());
    for (const auto& d : kTileSourceDrivers)
        if (driver == d.name) return d.make(options);
    return nullptr;
}

// The format name, in any case, selects the decoder; names other than JPEG XL, PNG and JPEG go to
// whatever OSG plugin is registered for that extension. Empty input fails before any decoder sees
// it.
bool decodeTileImage(const std::string& format, const uint8_t* bytes, size_t size, TileImage& out) {
    if (!bytes || size == 0) return false;
    std::string f = lowerAscii(format);
    if (f == "jxl") return decodeJxlTile(bytes, size, out);
    if (f == "png") return decodePngTile(bytes, size, out);
    if (f == "jpg" || f == "jpeg") return decodeJpegTile(bytes, size, out);
    return decodeWithPlugins(f, bytes, size, out);
}

// A key outside the profile or the level range is Missing without a read. A read that isn't Ok
// passes its own status on, and bytes that were read but can't be decoded give Failed.
TileStatus TileSource::createImage(const TileKey& key, TileImage& out) {
    if (!keyInProfile(profile(), key) || key.level < minLevel() || key.level > maxLevel())
        return TileStatus::Missing;
    std::vector<uint8_t> bytes;
    TileStatus st = readTileBytes(key, bytes);
    if (st != TileStatus::Ok) return st;
    return decodeTileImage(format(), bytes.data(), bytes.size(), out) ? TileStatus::Ok : TileStatus::Failed;
}

TileStatus TileSource::createHeightField(const TileKey& key, TileHeights& out) {
    // Heights are not resampled between profiles, so a source in another profile fails here
    // whatever the key, before the range check can report Missing.
    if (profile().kind != ProfileKind::GlobalGeodetic) return TileStatus::Failed;
    if (!keyInProfile(profile(), key) || key.level < minLevel() || key.level > maxLevel())
        return TileStatus::Missing;
    std::vector<uint8_t> bytes;
    TileStatus st = readTileBytes(key, bytes);
    if (st != TileStatus::Ok) return st;
    std::vector<uint16_t> samples(size_t(kElevationTileSize) * kElevationTileSize);
    if (decodeElevationBlob(bytes.data(), bytes.size(), samples.data()) != ElevationBlobStatus::Ok)
        return TileStatus::Failed;
    out.width = out.height = kElevationTileSize;
    out.heightsM.resize(samples.size());
    // The blob's samples are unsigned words holding signed heights: 65526 must pass through
    // int16_t to become -10, or ground below zero would turn into high peaks.
    for (size_t i = 0; i < samples.size(); ++i) out.heightsM[i] = float(int16_t(samples[i]));
    return TileStatus::Ok;
}

namespace {

// Web-Mercator tiles of one level, decoded on demand during one resampling.
class MercatorSampler {
public:
    MercatorSampler(TileSource& src, uint32_t level) : src_(src), level_(level) {}

    // Bilinear RGBA at a geographic point; false outside the Mercator square
    // or where no tile exists.
    bool sample(double lonDeg, double latDeg, uint8_t rgba[4]) {
        if (std::fabs(latDeg) > 85.0511287798066) return false;
        double xM, yM;
        mercatorFromLonLat(lonDeg, latDeg, xM, yM);
        // Both run 0 to 1 over the Mercator square, u from the west edge and v from the north
        // edge, matching rows stored top first.
        double u = (xM + kMercatorHalfM) / (2 * kMercatorHalfM), v = (kMercatorHalfM - yM) / (2 * kMercatorHalfM);
        // Must come before the pixel arithmetic: until a first tile has been found tileSize_ is 0,
        // and pixel() divides by it.
        if (!seedTileSize(std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0))) return false;
        double worldPx = double(1u << level_) * tileSize_;
        // Pixel centres lie at half positions, hence the 0.5. With 256-pixel tiles at level 1 the
        // world is 512 pixels wide, so u = 0.5 gives gx = 255.5: an even blend of columns 255 and
        // 256, which belong to different tiles.
        double gx = u * worldPx - 0.5, gy = v * worldPx - 0.5;
        long x0 = long(std::floor(gx)), y0 = long(std::floor(gy));
        double fx = gx - x0, fy = gy - y0;
        const uint8_t* p[4];
        // Fetched in the order top left, top right, bottom left, bottom right. If any of the four
        // lies in an absent tile the whole sample fails, rather than blending with made-up colour.
        for (int i = 0; i < 4; ++i)
            if (!(p[i] = pixel(x0 + (i & 1), y0 + (i >> 1), long(worldPx)))) return false;
        for (int c = 0; c < 4; ++c) {
            double top = p[0][c] + fx * (p[1][c] - p[0][c]);
            double bottom = p[2][c] + fx * (p[3][c] - p[2][c]);
            rgba[c] = uint8_t(std::lround(top + fy * (bottom - top)));
        }
        return true;
    }
    bool anyTile() const { return anyTile_; }

private:
    // The tile size comes from the first tile found; tiles of another size
    // are ignored.
    bool seedTileSize(double u, double v) {
        if (tileSize_ > 0) return true;
        uint32_t n = 1u << level_;
        // A coordinate of exactly 1 would give tile n, one past the last, so it is held to n - 1.
        uint32_t tx = std::min(uint32_t(u * n), n - 1), ty = std::min(uint32_t(v * n), n - 1);
        if (const TileImage* t = tile(tx, ty)) tileSize_ = t->width;
        return tileSize_ > 0;
    }
    // Returns the tile, loading it on first use, or null if it is unusable: not readable, not
    // square, or of a different size from the first one found.
    const TileImage* tile(uint32_t x, uint32_t y) {
        auto key = std::make_pair(x, y);
        auto it = tiles_.find(key);
        if (it == tiles_.end()) {
            TileImage img;
            bool ok = src_.createImage(TileKey{level_, x, y}, img) == TileStatus::Ok && img.width > 0 &&
                      img.width == img.height && (tileSize_ == 0 || img.width == tileSize_);
            // An unusable tile is stored as an empty image, so the source is asked for it once per
            // resampling and not again for each pixel that touches it.
            it = tiles_.emplace(key, ok ? std::move(img) : TileImage()).first;
            anyTile_ = anyTile_ || ok;
        }
        return it->second.width > 0 ? &it->second : nullptr;
    }
    const uint8_t* pixel(long px, long py, long worldPx) {
        // C++'s remainder keeps the sign of the dividend, so the world width is added before the
        // second remainder: column -1 of 512 becomes 511.
        px = ((px % worldPx) + worldPx) % worldPx;  // the globe wraps east-west
        // Rows don't wrap; beyond the north or south edge the outermost row is repeated.
        py = std::clamp(py, 0L, worldPx - 1);
        const TileImage* t = tile(uint32_t(px / tileSize_), uint32_t(py / tileSize_));
        if (!t) return nullptr;
        return &t->rgba[(size_t(py % tileSize_) * t->width + size_t(px % tileSize_)) * 4];
    }

    TileSource& src_;
    uint32_t level_;
    int tileSize_ = 0;
    bool anyTile_ = false;
    // sample() holds pointers into up to four tiles while later ones are still being loaded. A
    // std::map keeps its elements in place on insertion, which a vector or a flat table would not.
    std::map<std::pair<uint32_t, uint32_t>, TileImage> tiles_;
};

}  // namespace

TileStatus TileSource::createGeodeticImage(const TileKey& key, int size, TileImage& out) {
    const Profile& geodetic = profileOf(ProfileKind::GlobalGeodetic);
    if (!keyInProfile(geodetic, key) || size <= 0 || size > 4096) return TileStatus::Missing;
    // A geodetic source needs no resampling, so its tile is returned at its own dimensions and the
    // requested size has no effect.
    if (profile().kind == ProfileKind::GlobalGeodetic) return createImage(key, out);
    // A geodetic tile of level L spans as many degrees of longitude as a
    // Mercator tile of level L + 1.
    uint32_t level = std::clamp(key.level + 1, minLevel(), maxLevel());
    MercatorSampler sampler(*this, level);
    Extent e = tileExtent(geodetic, key);
    out.width = out.height = size;
    // Starts fully transparent, and pixels whose sample fails stay so, for example those poleward
    // of the Mercator limit.
    out.rgba.assign(size_t(size) * size * 4, 0);
    for (int j = 0; j < size; ++j) {
        // Samples at pixel centres, northern row first: for a tile 90 degrees high and 256 rows,
        // row 0 lies about 0.18 degrees south of the top edge.
        double lat = e.yMax - (j + 0.5) * (e.yMax - e.yMin) / size;
        for (int i = 0; i < size; ++i) {
            double lon = e.xMin + (i + 0.5) * (e.xMax - e.xMin) / size;
            uint8_t rgba[4];
            if (sampler.sample(lon, lat, rgba)) std::copy(rgba, rgba + 4, &out.rgba[(size_t(j) * size + i) * 4]);
        }
    }
    // One usable tile is enough for Ok, so the image may be partly transparent. With none the
    // result is Missing, even if the source's own reads failed, and the output has by then been
    // overwritten with blank pixels.
    return sampler.anyTile() ? TileStatus::Ok : TileStatus::Missing;
}

void RGBColorFilter::apply(TileImage& image) const {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            // The offset is on a 0 to 1 scale and the sum is clamped before it returns to a byte:
            // an offset of 0.2 adds 51, so 200 becomes 251 and 230 stops at 255. Alpha is left
            // alone.
            float v = image.rgba[i + c] / 255.0f + offset_[c];
            image.rgba[i + c] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
}

}  // namespace geo
