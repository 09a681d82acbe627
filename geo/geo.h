// geo.h: the data side of the globe terrain layer (map configuration, tile
// sources, layers and the map), in namespace geo.
//
// Sections
//   1. Configuration: Config trees and Optional values
//   2. Option classes of drivers and layers ("mbtiles", "tms", "xyz")
//   3. Profiles and tile keys ("global-geodetic", "spherical-mercator")
//   4. Tile pixels and heights, tile sources
//   5. Layers and the map
//   6. JPEG XL helpers and the elevation tile blob
//   7. MBTiles reading shared with the map store
//   8. Shader composition and terrain effects
//   9. Asynchronous elevation queries
//  10. Terrain options and the quadtree tile arithmetic (no OpenSceneGraph)
//  11. Height sources, the terrain, the terrain engine and the map node
//
// Tile keys count rows from the north (row 0 touches latitude +90 or the top
// of the Mercator square); stores that count from the south (TMS order) flip
// the row inside their tile source. Tile sources are safe to call from a
// terrain-loading thread: each one serialises its own store access.
// Config, profiles, tile sources and the codec helpers use no OpenSceneGraph
// type; layers and the map are osg::Referenced so scene code holds them by
// osg::ref_ptr.
#pragma once

#include <osg/CoordinateSystemNode>
#include <osg/Group>
#include <osg/Referenced>
#include <osg/Shader>
#include <osg/StateAttribute>
#include <osg/Uniform>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <atomic>
#include <cfloat>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <jxl/codestream_header.h>
#include <jxl/types.h>

struct sqlite3;

namespace geo {

// ---- 1. Configuration -------------------------------------------------------

// A key with a text value and ordered children (a tree of options).
class Config {
public:
    Config() = default;
    explicit Config(std::string key) : key_(std::move(key)) {}
    Config(std::string key, std::string value) : key_(std::move(key)), value_(std::move(value)) {}

    const std::string& key() const { return key_; }
    const std::string& value() const { return value_; }
    void setValue(std::string v) { value_ = std::move(v); }
    const std::vector<Config>& children() const { return children_; }
    // True without a value and without children.
    bool empty() const { return value_.empty() && children_.empty(); }
    // The first child with this key, or null.
    const Config* child(std::string_view key) const;
    bool hasChild(std::string_view key) const { return child(key) != nullptr; }
    // Value of the first child with this key, "" when there is none.
    std::string childValue(std::string_view key) const;
    // Appends a child (keys may repeat).
    void add(Config c) { children_.push_back(std::move(c)); }
    // Removes every child with this key, then appends key = value at the end.
    void set(std::string_view key, std::string value);
    void remove(std::string_view key);
    // Children of rhs replace same-keyed children here (in rhs order, at the end).
    void merge(const Config& rhs);
    // The children's keys in order (for tests and diagnostics).
    std::vector<std::string> childKeys() const;

private:
    std::string key_, value_;
    std::vector<Config> children_;
};

// A value with a default that remembers whether it was set.
template <class T>
class Optional {
public:
    Optional() : value_(), default_() {}
    explicit Optional(T defaultValue) : value_(defaultValue), default_(defaultValue) {}
    Optional& operator=(const T& v) { value_ = v; set_ = true; return *this; }
    bool isSet() const { return set_; }
    const T& get() const { return value_; }
    const T& defaultValue() const { return default_; }
    void unset() { value_ = default_; set_ = false; }

private:
    T value_;
    T default_;
    bool set_ = false;
};

// Optional values to and from configuration text ("true"/"false", decimals).
void configSet(Config& conf, std::string_view key, const Optional<std::string>& v);
void configSet(Config& conf, std::string_view key, const Optional<bool>& v);
void configSet(Config& conf, std::string_view key, const Optional<unsigned>& v);
void configSet(Config& conf, std::string_view key, const Optional<int>& v);
void configSet(Config& conf, std::string_view key, const Optional<float>& v);
void configGet(const Config& conf, std::string_view key, Optional<std::string>& v);
void configGet(const Config& conf, std::string_view key, Optional<bool>& v);
void configGet(const Config& conf, std::string_view key, Optional<unsigned>& v);
void configGet(const Config& conf, std::string_view key, Optional<int>& v);
void configGet(const Config& conf, std::string_view key, Optional<float>& v);

// ---- 2. Option classes ------------------------------------------------------

// Options held as a Config; getConfig writes the members back in key order.
class ConfigOptions {
public:
    explicit ConfigOptions(const Config& conf = Config()) : conf_(conf) {}
    virtual ~ConfigOptions() = default;
    virtual Config getConfig() const { return conf_; }
    // Merges rhs's configuration into these options (members re-read).
    void merge(const ConfigOptions& rhs) { mergeConfig(rhs.getConfig()); }

protected:
    virtual void mergeConfig(const Config& conf) { conf_.merge(conf); }
    Config conf_;
};

// Options of a tile-source driver: "driver", then "tile_size" and "profile".
class TileSourceOptions : public ConfigOptions {
public:
    explicit TileSourceOptions(const Config& conf = Config());
    Config getConfig() const override;
    Optional<std::string>& driver() { return driver_; }
    const Optional<std::string>& driver() const { return driver_; }
    Optional<int>& tileSize() { return tileSize_; }
    const Optional<int>& tileSize() const { return tileSize_; }
    Optional<std::string>& profile() { return profile_; }
    const Optional<std::string>& profile() const { return profile_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> driver_;
    Optional<int> tileSize_{256};
    Optional<std::string> profile_;
};

// Driver "mbtiles": "filename" (also read from "url"), "format",
// "compute_levels" (default true), "compress" (default false), "min_Level",
// "max_Level"; written in that order, each only when set.
class MBTilesTileSourceOptions : public TileSourceOptions {
public:
    explicit MBTilesTileSourceOptions(const TileSourceOptions& opt = TileSourceOptions());
    Config getConfig() const override;
    Optional<std::string>& url() { return url_; }
    const Optional<std::string>& url() const { return url_; }
    Optional<std::string>& format() { return format_; }
    const Optional<std::string>& format() const { return format_; }
    Optional<bool>& computeLevels() { return computeLevels_; }
    const Optional<bool>& computeLevels() const { return computeLevels_; }
    Optional<bool>& compress() { return compress_; }
    const Optional<bool>& compress() const { return compress_; }
    Optional<unsigned>& minLevel() { return minLevel_; }
    const Optional<unsigned>& minLevel() const { return minLevel_; }
    Optional<unsigned>& maxLevel() { return maxLevel_; }
    const Optional<unsigned>& maxLevel() const { return maxLevel_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> url_, format_;
    Optional<bool> computeLevels_{true}, compress_{false};
    Optional<unsigned> minLevel_, maxLevel_;
};

// Driver "tms": "url" (the tms.xml descriptor), "tms_type" ("google": rows
// from the north), "format".
class TMSOptions : public TileSourceOptions {
public:
    explicit TMSOptions(const TileSourceOptions& opt = TileSourceOptions());
    Config getConfig() const override;
    Optional<std::string>& url() { return url_; }
    const Optional<std::string>& url() const { return url_; }
    Optional<std::string>& tmsType() { return tmsType_; }
    const Optional<std::string>& tmsType() const { return tmsType_; }
    Optional<std::string>& format() { return format_; }
    const Optional<std::string>& format() const { return format_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> url_, tmsType_, format_;
};

// Driver "xyz": "url" (folder or http(s)/file URL with {z}, {x}, {y} or {-y}),
// "format", "invert_y". Default profile "spherical-mercator".
class XYZOptions : public TileSourceOptions {
public:
    explicit XYZOptions(const TileSourceOptions& opt = TileSourceOptions());
    Config getConfig() const override;
    Optional<std::string>& url() { return url_; }
    const Optional<std::string>& url() const { return url_; }
    Optional<std::string>& format() { return format_; }
    const Optional<std::string>& format() const { return format_; }
    Optional<bool>& invertY() { return invertY_; }
    const Optional<bool>& invertY() const { return invertY_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> url_, format_;
    Optional<bool> invertY_{false};
};

// Options of an image layer: "name", "visible", "opacity", "shared",
// "shared_sampler", "shared_matrix", then the driver's own keys.
class ImageLayerOptions : public ConfigOptions {
public:
    ImageLayerOptions(const std::string& name, const TileSourceOptions& driver);
    explicit ImageLayerOptions(const Config& conf = Config());
    Config getConfig() const override;
    Optional<std::string>& name() { return name_; }
    const Optional<std::string>& name() const { return name_; }
    Optional<bool>& visible() { return visible_; }
    const Optional<bool>& visible() const { return visible_; }
    Optional<float>& opacity() { return opacity_; }
    const Optional<float>& opacity() const { return opacity_; }
    Optional<bool>& shared() { return shared_; }
    const Optional<bool>& shared() const { return shared_; }
    Optional<std::string>& shareTexUniformName() { return sampler_; }
    const Optional<std::string>& shareTexUniformName() const { return sampler_; }
    Optional<std::string>& shareTexMatUniformName() { return matrix_; }
    const Optional<std::string>& shareTexMatUniformName() const { return matrix_; }
    TileSourceOptions& driver() { return driver_; }
    const TileSourceOptions& driver() const { return driver_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> name_;
    Optional<bool> visible_{true};
    Optional<float> opacity_{1.0f};
    Optional<bool> shared_{false};
    Optional<std::string> sampler_, matrix_;
    TileSourceOptions driver_;
};

// ---- 3. Profiles and tile keys ----------------------------------------------

enum class ProfileKind { GlobalGeodetic, SphericalMercator, Count };

// A tile address: level, column from the west, row from the north.
struct TileKey {
    uint32_t level = 0, x = 0, y = 0;
};

// An extent in the profile's units (degrees, or metres of Web Mercator).
struct Extent {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct Profile {
    ProfileKind kind;
    const char* name;         // "global-geodetic", "spherical-mercator"
    uint32_t tilesWideAt0;    // 2 or 1
    uint32_t tilesHighAt0;    // 1 or 1
    Extent extent;            // the whole world in profile units
};

// The profile of a name (case-insensitive, "wgs84"/"epsg:4326" and
// "epsg:900913"/"epsg:3857" accepted), or null.
const Profile* profileByName(std::string_view name);
const Profile& profileOf(ProfileKind kind);
uint32_t tilesWide(const Profile& p, uint32_t level);
uint32_t tilesHigh(const Profile& p, uint32_t level);
// True when the key lies inside the profile's grid at its level.
bool keyInProfile(const Profile& p, const TileKey& key);
Extent tileExtent(const Profile& p, const TileKey& key);
// Web Mercator metres <-> degrees (latitude limited to +-85.0511287798).
void mercatorFromLonLat(double lonDeg, double latDeg, double& xM, double& yM);
void lonLatFromMercator(double xM, double yM, double& lonDeg, double& latDeg);
constexpr double kMercatorHalfM = 20037508.342789244;

// ---- 4. Tile pixels, heights and sources ------------------------------------

enum class TileStatus { Ok, Missing, Failed };

// RGBA, 8 bits per sample, rows top (north) first, no padding.
struct TileImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Heights in metres, rows north first, columns west first.
struct TileHeights {
    int width = 0, height = 0;
    std::vector<float> heightsM;
};

// One store of tiles addressed in its own profile. Thread-safe.
class TileSource {
public:
    virtual ~TileSource() = default;
    // Opens the store; Ok, or Failed for a store that cannot be read.
    virtual TileStatus open() = 0;
    // What open() found: profile, levels served and the tile format word
    // ("jxl", "png", "jpg"...; lower case).
    const Profile& profile() const { return *profile_; }
    uint32_t minLevel() const { return minLevel_; }
    uint32_t maxLevel() const { return maxLevel_; }
    const std::string& format() const { return format_; }
    // The stored bytes of a tile in this source's profile.
    virtual TileStatus readTileBytes(const TileKey& key, std::vector<uint8_t>& bytes) = 0;

    // A tile of this source's profile decoded to RGBA.
    TileStatus createImage(const TileKey& key, TileImage& out);
    // A tile of elevation blobs (JPEG XL, 257 x 257) as heights.
    TileStatus createHeightField(const TileKey& key, TileHeights& out);
    // A global-geodetic tile: read directly, or resampled from Web-Mercator
    // tiles for a Mercator source. `size` is the edge of the result.
    TileStatus createGeodeticImage(const TileKey& key, int size, TileImage& out);

protected:
    const Profile* profile_ = &profileOf(ProfileKind::GlobalGeodetic);
    uint32_t minLevel_ = 0, maxLevel_ = 19;
    std::string format_;
};

// The source for a driver's options ("mbtiles", "tms", "xyz"), or null for an
// unknown driver. The source is not opened yet.
std::unique_ptr<TileSource> createTileSource(const TileSourceOptions& options);
// Decodes tile bytes of a format ("jxl" by libjxl, "png" by libpng, "jpg" or
// "jpeg" by libjpeg-turbo, others by OpenSceneGraph's image plugins) into RGBA
// rows, top row first. false for bytes that do not decode or a tile wider or
// higher than 4096 pixels.
bool decodeTileImage(const std::string& format, const uint8_t* bytes, size_t size, TileImage& out);
// Reads a whole http(s) or file URL into bytes (at most 32 MiB). Missing for
// HTTP 404 or a missing file, Failed otherwise.
TileStatus fetchUrl(const std::string& url, std::vector<uint8_t>& bytes);

// ---- 5. Layers and the map --------------------------------------------------

// Adds an offset to red, green and blue (each in -1..1, result clamped 0..1).
class RGBColorFilter : public osg::Referenced {
public:
    void setRGBOffset(float r, float g, float b) { offset_[0] = r; offset_[1] = g; offset_[2] = b; }
    const float* getRGBOffset() const { return offset_; }
    // The filter applied to pixels on the processor (the shaders do the same).
    void apply(TileImage& image) const;

private:
    float offset_[3] = {0, 0, 0};
};

// A named layer over one tile source, opened on first use.
class TerrainLayer : public osg::Referenced {
public:
    const std::string& getName() const { return name_; }
    // The tile source (opened when needed); null when it cannot be opened.
    TileSource* tileSource();
    const Config& driverConfig() const { return driverConfig_; }

protected:
    TerrainLayer(const std::string& name, const TileSourceOptions& driver);
    std::string name_;
    Config driverConfig_;
    std::mutex sourceMutex_;
    std::unique_ptr<TileSource> source_;
    bool sourceTried_ = false;
};

class ImageLayer : public TerrainLayer {
public:
    ImageLayer(const std::string& name, const TileSourceOptions& driver);
    explicit ImageLayer(const ImageLayerOptions& options);
    float getOpacity() const { return opacity_; }
    void setOpacity(float v);  // limited to 0..1
    bool getVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool isShared() const { return shared_; }
    const std::string& shareTexUniformName() const { return sampler_; }
    const std::string& shareTexMatUniformName() const { return matrix_; }
    // Texture unit of a shared layer, -1 when the terrain chooses.
    int shareImageUnit() const { return imageUnit_; }
    void setShareImageUnit(int unit) { imageUnit_ = unit; }
    void addColorFilter(RGBColorFilter* f) { filters_.push_back(f); }
    const std::vector<osg::ref_ptr<RGBColorFilter>>& getColorFilters() const { return filters_; }
    // A global-geodetic tile with the colour filters applied in order.
    TileStatus createImage(const TileKey& key, int size, TileImage& out);

private:
    float opacity_ = 1.0f;
    bool visible_ = true, shared_ = false;
    std::string sampler_, matrix_;
    int imageUnit_ = -1;
    std::vector<osg::ref_ptr<RGBColorFilter>> filters_;
};

class ElevationLayer : public TerrainLayer {
public:
    ElevationLayer(const std::string& name, const TileSourceOptions& driver, float verticalScale = 1.0f);
    float getVerticalScale() const { return verticalScale_; }
    void setVerticalScale(float v) { verticalScale_ = v; }
    // Heights of a global-geodetic tile, unscaled.
    TileStatus createHeightField(const TileKey& key, TileHeights& out);

private:
    float verticalScale_;
};

// Ordered image and elevation layers; index 0 draws first. Thread-safe.
class Map : public osg::Referenced {
public:
    explicit Map(ProfileKind profile = ProfileKind::GlobalGeodetic) : profile_(profile) {}
    const Profile& getProfile() const { return profileOf(profile_); }
    // Appends a layer; false for null or a layer already in the map.
    bool addImageLayer(ImageLayer* layer);
    bool removeImageLayer(ImageLayer* layer);
    // Moves a layer to a new index (limited to the last index).
    bool moveImageLayer(ImageLayer* layer, unsigned index);
    int getImageLayerIndex(const ImageLayer* layer) const;  // -1 when absent
    std::vector<osg::ref_ptr<ImageLayer>> getImageLayers() const;
    bool addElevationLayer(ElevationLayer* layer);
    bool removeElevationLayer(ElevationLayer* layer);
    bool moveElevationLayer(ElevationLayer* layer, unsigned index);
    int getElevationLayerIndex(const ElevationLayer* layer) const;
    std::vector<osg::ref_ptr<ElevationLayer>> getElevationLayers() const;
    // Counts every change of the layer lists (the terrain rebuilds on change).
    unsigned getRevision() const;

private:
    // Runs one change of the layer lists under the lock; counts it when made.
    template <class F>
    bool editLayers(F change);
    ProfileKind profile_;
    mutable std::mutex mutex_;
    std::vector<osg::ref_ptr<ImageLayer>> imageLayers_;
    std::vector<osg::ref_ptr<ElevationLayer>> elevationLayers_;
    unsigned revision_ = 0;
};

// ---- 6. JPEG XL helpers and the elevation tile blob ------------------------

// Where a decoded image goes, chosen once its header is read.
class JxlSink {
public:
    virtual ~JxlSink() = default;
    // The interleaved layout wanted for this image (channels, sample type);
    // false refuses the image.
    virtual bool choose(const JxlBasicInfo& info, JxlPixelFormat& format) = 0;
    // Memory for `bytes` bytes of samples in that layout, rows packed top
    // first; null refuses.
    virtual void* buffer(size_t bytes) = 0;
};
// Decodes a whole codestream straight into the sink's memory (8- and 16-bit
// samples are libjxl's own rounding to nearest). false on any failure.
bool decodeJxl(const uint8_t* bytes, size_t size, JxlSink& sink, JxlBasicInfo* info);
// Decodes a whole codestream into interleaved float samples (malloc'd into
// *pixels; the caller frees it on every return). false on any failure.
bool decodeJxlImage(const uint8_t* bytes, size_t size, float** pixels, uint64_t* width,
                    uint64_t* height, JxlBasicInfo* info);
// Float samples to 8-bit (<= 8 bits per sample) or unsigned 16-bit samples;
// borderOnly (16-bit) writes only the outermost rows and columns. 0 on
// success, 1 for an empty image or more than 16 bits per sample.
int32_t convertJxlPixels(const float* pixels, const JxlBasicInfo* info, void* destination,
                         bool borderOnly);
// Encodes 8-bit RGB (or RGBA with alpha) pixels at JPEG quality `quality`
// (limited to 0..100) into *out (malloc'd, the caller frees it). Returns the
// codestream size, 0 on failure.
int32_t encodeJxlImage(const uint8_t* pixels, int32_t size, int32_t width, int32_t height,
                       uint8_t** out, bool alpha, int quality = 85);
// Butteraugli distance of a JPEG quality, limited to libjxl's 0..15.
float jxlDistanceForQuality(int quality);
// Encodes one 16-bit grey image losslessly (elevation tiles). Empty on failure.
std::vector<uint8_t> encodeJxlGray16(const uint16_t* samples, int width, int height);
// Reads a whole file into *buffer (malloc'd); its size, 0 on failure.
int32_t readWholeFile(const char* path, uint8_t** buffer);

constexpr int kElevationTileSize = 257;                 // samples per tile edge
constexpr uint8_t kElevationTrailerTag[4] = {'J', 'X', 'L', 'E'};
constexpr size_t kElevationTrailerSize = 12;            // tag, two uint32 sizes

enum class ElevationBlobStatus { Ok, Undecodable, ConversionFailed };
// Decodes an elevation blob (one codestream, or two with the "JXLE" trailer
// whose second image gives the border) into 257 x 257 unsigned samples.
// Trailer sizes that do not fit the blob and images other than 257 x 257 with
// one 16-bit channel are Undecodable.
ElevationBlobStatus decodeElevationBlob(const uint8_t* blob, size_t size, uint16_t* samples);
// Builds a two-image blob from the codestreams of its two images.
std::vector<uint8_t> makeElevationBlob(const std::vector<uint8_t>& image1,
                                       const std::vector<uint8_t>& image2);

// ---- 7. MBTiles reading -----------------------------------------------------

// Reads tile_data of (zoom, column, row) into bytes. Missing without a row,
// Failed on an SQL error.
TileStatus readMBTilesTile(sqlite3* db, int zoom, int column, int row, std::vector<uint8_t>& bytes);

// ---- 8. Shader composition and terrain effects ------------------------------
//
// A VirtualProgram holds named shader functions, each injected at a location
// of the pipeline with an order, and library shaders (code without an entry
// point). A drawable uses the functions of every VirtualProgram on the state
// sets above it; a child's entry replaces a parent's entry of the same name.
// Each distinct set of entries is linked once into an osg::Program and cached:
// every source is its own shader object of its stage, and a generated main()
// per stage calls the functions by location, then order, then name.
// Sources start with "#version 330 compatibility". Vertex functions have the
// signature `void f(inout vec4 vertex)` (model, view or clip space), fragment
// functions `void f(inout vec4 color)`. Stage globals shared with the mains:
// vertex `vec3 vp_Normal` (model-space normal) and `vec4 vp_Color`; fragment
// `vec4 vp_Color` (the interpolated vertex colour, where `color` starts). The
// fragment main writes the final `color` to gl_FragColor. A function with an
// empty source is kept by name but not linked (an unreadable shader file).
// Tessellation and geometry locations are stored but not linked (no main() is
// generated for those stages). When a program fails to link, the sources
// that failed to compile are left out and the rest is linked again, so one
// broken function does not take the others down. OpenSceneGraph applies an
// attribute lazily, so one VirtualProgram object shared by state sets under
// different inherited programs in the same camera may draw with the program
// of the first place: give each such place its own VirtualProgram.

namespace ShaderComp {
enum FunctionLocation {
    LOCATION_VERTEX_MODEL = 0,
    LOCATION_VERTEX_VIEW = 1,
    LOCATION_VERTEX_CLIP = 2,
    LOCATION_TESS_CONTROL = 3,
    LOCATION_TESS_EVALUATION = 4,
    LOCATION_GEOMETRY = 5,
    LOCATION_FRAGMENT_COLORING = 6,
    LOCATION_FRAGMENT_LIGHTING = 7,
    LOCATION_FRAGMENT_OUTPUT = 8,
};
}  // namespace ShaderComp

// Shader functions and library shaders of one state set (type PROGRAM, so it
// takes the place of an osg::Program there). Thread-safe.
class VirtualProgram : public osg::StateAttribute {
public:
    VirtualProgram();
    VirtualProgram(const VirtualProgram& rhs, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
    META_StateAttribute(geo, VirtualProgram, osg::StateAttribute::PROGRAM)
    int compare(const osg::StateAttribute& rhs) const override;
    // Binds the program of the entries of this and the inherited programs.
    void apply(osg::State& state) const override;
    void resizeGLObjectBuffers(unsigned maxSize) override;
    void releaseGLObjects(osg::State* state = nullptr) const override;

    // The state set's VirtualProgram, created (switched on) when missing.
    static VirtualProgram* getOrCreate(osg::StateSet* stateSet);
    // The state set's VirtualProgram, or null.
    static VirtualProgram* get(osg::StateSet* stateSet);
    static const VirtualProgram* get(const osg::StateSet* stateSet);

    // Adds or replaces the function `name` (also its GLSL entry point).
    void setFunction(const std::string& name, const std::string& source, ShaderComp::FunctionLocation location,
                     float order = 1.0f);
    // Adds or replaces a library shader of a stage.
    void setShader(const std::string& name, const std::string& source, osg::Shader::Type type);
    // Removes a function or a library shader; false when this program has none of that name.
    bool removeShader(const std::string& name);
    // True when this program (not its parents) has a function of that name.
    bool hasFunction(const std::string& name) const;
    // True when this program has a function or a library shader of that name.
    bool hasShader(const std::string& name) const;
    // Names of this program's functions at a location, in call order.
    std::vector<std::string> getFunctionNames(ShaderComp::FunctionLocation location) const;
    // false: the entries of programs above this one are not used.
    void setInheritShaders(bool inherit);
    bool getInheritShaders() const;

    // The linked program of a chain of VirtualPrograms, root first (nulls
    // skipped); null when the merged entries link nothing. Cached: the same
    // entries give the same program.
    static osg::ref_ptr<osg::Program> programFor(const std::vector<const VirtualProgram*>& chain);
    // The program a drawable at the end of the path uses (a drawable's own
    // state set included).
    static osg::ref_ptr<osg::Program> programForPath(const osg::NodePath& path);

    struct Entry {
        std::string source;
        ShaderComp::FunctionLocation location;
        float order;
        osg::Shader::Type type;
        bool isFunction;
    };
    // Copies this program's entries into a merge, replacing same names.
    void copyEntriesInto(std::map<std::string, Entry>& merged) const;

private:
    struct ChainProgram {
        std::vector<std::pair<const VirtualProgram*, uint64_t>> chain;  // (program, revision), root first
        osg::ref_ptr<osg::Program> program;
        bool linkChecked = false;  // a failed link was answered by a program without the broken sources
    };
    // The program of a chain (root first), from the cache or linked now.
    ChainProgram& chainProgram(const VirtualProgram* const* chain, const uint64_t* revisions, size_t n) const;
    void setEntry(const std::string& name, Entry entry);
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    bool inherit_ = true;
    std::atomic<uint64_t> revision_;  // unique over all programs, renewed by every change
    mutable std::mutex cacheMutex_;
    mutable std::vector<ChainProgram> chainCache_;  // programs of the chains this one ended
};

class TerrainEngineNode;

// Something installed on a terrain engine (shader functions, uniforms).
class TerrainEffect : public osg::Referenced {
public:
    // Called when the engine adds the effect.
    virtual void onInstall(TerrainEngineNode* engine) {}
    // Called when the engine removes the effect.
    virtual void onUninstall(TerrainEngineNode* engine) {}
    virtual Config getConfig() const { return Config(); }

protected:
    ~TerrainEffect() override = default;
};

// Base of the terrain engine: effects and texture image units. UI thread.
class TerrainEngineNode : public osg::Group {
public:
    TerrainEngineNode() = default;
    // Adds and installs an effect; null and an effect already added are ignored.
    void addEffect(TerrainEffect* effect);
    // Uninstalls and drops an effect that was added.
    void removeEffect(TerrainEffect* effect);
    const std::vector<osg::ref_ptr<TerrainEffect>>& getEffects() const { return effects_; }

    // The lowest free unit that is not off limits; false when none is left.
    bool reserveTextureImageUnit(int& unit, const char* requestor = nullptr);
    void releaseTextureImageUnit(int unit);
    // Keeps a unit out of reservation (units used by the scene outside the terrain).
    void setTextureImageUnitOffLimits(int unit);
    // Who reserved a unit ("" when it is free or unnamed).
    std::string getTextureImageUnitRequestor(int unit) const;
    // Units 0..n-1 are handed out (default 16, the least OpenGL 3.3 offers).
    void setMaxTextureImageUnits(int n);
    int getMaxTextureImageUnits() const { return maxUnits_; }

protected:
    ~TerrainEngineNode() override = default;

private:
    std::vector<osg::ref_ptr<TerrainEffect>> effects_;
    std::map<int, std::string> reservedUnits_;  // unit -> requestor
    std::vector<int> offLimitsUnits_;
    int maxUnits_ = 16;
};

// Moves every terrain vertex along its normal by its elevation times
// (scale - 1) in the vertex stage (model space).
class VerticalScaleRex : public TerrainEffect {
public:
    static constexpr const char* kFunctionName = "oe_vertscale_rex_vertex";
    static constexpr const char* kUniformName = "oe_vertscale_rex_scale";
    static constexpr float kFunctionOrder = 2.0f;
    // The GLSL of the function; calls `float oe_terrain_getElevation()`,
    // which the terrain supplies as a vertex library shader.
    static const char* vertexShaderSource();

    VerticalScaleRex();
    // Takes "scale" from the configuration when present.
    explicit VerticalScaleRex(const Config& conf);
    // Stores a different value (NaN always differs) and writes it to the uniform.
    void setScale(float value);
    const Optional<float>& getScale() const { return scale_; }
    osg::Uniform* getScaleUniform() const { return uniform_.get(); }
    // The uniform and the function on the engine's state set.
    void onInstall(TerrainEngineNode* engine) override;
    void onUninstall(TerrainEngineNode* engine) override;
    // "vertical_scale", with a child "scale" once the scale was set.
    Config getConfig() const override;

protected:
    ~VerticalScaleRex() override = default;

private:
    Optional<float> scale_{1.0f};
    osg::ref_ptr<osg::Uniform> uniform_;
};

// ---- 9. Asynchronous elevation queries --------------------------------------

constexpr float kNoDataHeight = -FLT_MAX;  // a height where no source has data

// The answer of an elevation query.
struct ElevationSample {
    float elevation = kNoDataHeight;  // metres above the ellipsoid
    float resolutionDeg = 0.0f;       // spacing of the heights at the level asked
    bool hasData() const { return elevation != kNoDataHeight; }
};

// A source of heights: true with heightM (metres) set where it has data at
// the point and level of detail. Called on the query's worker thread.
using HeightFunction = std::function<bool(double lonDeg, double latDeg, unsigned level, float& heightM)>;

// The result of a request made on another thread. Copies share the result.
template <class T>
class Future {
public:
    Future() = default;
    // False for a future of no request.
    bool valid() const { return state_ != nullptr; }
    // True once the result is there (never blocks).
    bool isAvailable() const {
        if (!state_) return false;
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->done && !state_->abandoned;
    }
    // True when the request was dropped before it ran (get returns T()).
    bool isAbandoned() const {
        if (!state_) return true;
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->abandoned;
    }
    // Waits for the result (or the abandonment) and returns it.
    T get() const {
        if (!state_) return T();
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->ready.wait(lock, [this] { return state_->done; });
        return state_->value;
    }

    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false, abandoned = false;
        T value{};
    };
    explicit Future(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// Answers elevation queries on worker threads from a height function.
// Destroying it abandons the queries not yet started and waits for the
// running ones.
class ElevationPool : public osg::Referenced {
public:
    explicit ElevationPool(HeightFunction source = {}, unsigned workers = 1);
    // The source of later queries (an empty function answers "no data").
    void setHeightFunction(HeightFunction source);
    // Queues a query of the height at a point at a level of detail.
    Future<ElevationSample> getElevation(double lonDeg, double latDeg, unsigned level);
    // Abandons every query not yet started.
    void cancelAll();
    // Queries queued and not yet started.
    size_t getNumPending() const;

protected:
    ~ElevationPool() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
class HeightSource;
// The heights of a height source (section 11), which chooses its own level.
HeightFunction heightFunctionOf(HeightSource* source);
// The heights of a map's elevation layers (createElevationLayerHeights).
HeightFunction mapHeightFunction(Map* map);

// ---- 10. Terrain options and tile arithmetic ----------------------------------

// Options of the terrain engine, keys "driver" ("mp" or "rex"), "tile_size"
// (vertices per tile edge), "lighting", "blending", "min_tile_range_factor",
// "min_lod", "max_lod", "skirt_ratio" (of the tile width), "color" ("#rrggbbaa",
// where no imagery covers the ground) and "normalize_edges".
class TerrainOptions : public ConfigOptions {
public:
    explicit TerrainOptions(const Config& conf = Config());
    Config getConfig() const override;
    Optional<std::string>& driver() { return driver_; }
    const Optional<std::string>& driver() const { return driver_; }
    Optional<int>& tileSize() { return tileSize_; }
    const Optional<int>& tileSize() const { return tileSize_; }
    Optional<bool>& enableLighting() { return lighting_; }
    const Optional<bool>& enableLighting() const { return lighting_; }
    Optional<bool>& enableBlending() { return blending_; }
    const Optional<bool>& enableBlending() const { return blending_; }
    Optional<float>& minTileRangeFactor() { return rangeFactor_; }
    const Optional<float>& minTileRangeFactor() const { return rangeFactor_; }
    Optional<unsigned>& minLOD() { return minLOD_; }
    const Optional<unsigned>& minLOD() const { return minLOD_; }
    Optional<unsigned>& maxLOD() { return maxLOD_; }
    const Optional<unsigned>& maxLOD() const { return maxLOD_; }
    Optional<float>& skirtRatio() { return skirtRatio_; }
    const Optional<float>& skirtRatio() const { return skirtRatio_; }
    Optional<std::string>& color() { return color_; }
    const Optional<std::string>& color() const { return color_; }
    Optional<bool>& normalizeEdges() { return normalizeEdges_; }
    const Optional<bool>& normalizeEdges() const { return normalizeEdges_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<std::string> driver_;
    Optional<int> tileSize_{17};
    Optional<bool> lighting_{true}, blending_{true};
    Optional<float> rangeFactor_{7.0f};
    Optional<unsigned> minLOD_{0}, maxLOD_{18};
    Optional<float> skirtRatio_{0.05f};
    Optional<std::string> color_{std::string("#ffffffff")};
    Optional<bool> normalizeEdges_{false};
};

// The first engine variant: driver "mp".
class MPTerrainEngineOptions : public TerrainOptions {
public:
    explicit MPTerrainEngineOptions(const Config& conf = Config());
};

// The second engine variant: driver "rex", with "progressive",
// "merges_per_frame", "expiration_threshold", "gpu_tessellation",
// "morph_terrain", "morph_imagery" and "normal_maps" after the shared keys.
class RexTerrainEngineOptions : public TerrainOptions {
public:
    explicit RexTerrainEngineOptions(const Config& conf = Config());
    Config getConfig() const override;
    Optional<bool>& progressive() { return progressive_; }
    const Optional<bool>& progressive() const { return progressive_; }
    Optional<unsigned>& mergesPerFrame() { return mergesPerFrame_; }
    const Optional<unsigned>& mergesPerFrame() const { return mergesPerFrame_; }
    Optional<unsigned>& expirationThreshold() { return expirationThreshold_; }
    const Optional<unsigned>& expirationThreshold() const { return expirationThreshold_; }
    Optional<bool>& gpuTessellation() { return gpuTessellation_; }
    const Optional<bool>& gpuTessellation() const { return gpuTessellation_; }
    Optional<bool>& morphTerrain() { return morphTerrain_; }
    const Optional<bool>& morphTerrain() const { return morphTerrain_; }
    Optional<bool>& morphImagery() { return morphImagery_; }
    const Optional<bool>& morphImagery() const { return morphImagery_; }
    Optional<bool>& normalMaps() { return normalMaps_; }
    const Optional<bool>& normalMaps() const { return normalMaps_; }

protected:
    void mergeConfig(const Config& conf) override;

private:
    void fromConfig(const Config& conf);
    Optional<bool> progressive_{false};
    Optional<unsigned> mergesPerFrame_{20}, expirationThreshold_{300};
    Optional<bool> gpuTessellation_{false}, morphTerrain_{true}, morphImagery_{true}, normalMaps_{false};
};

// Options of a map node: the terrain options under the child "terrain".
class MapNodeOptions : public ConfigOptions {
public:
    explicit MapNodeOptions(const Config& conf = Config());
    // The terrain options (MP unless the driver is "rex").
    TerrainOptions getTerrainOptions() const;
    void setTerrainOptions(const TerrainOptions& options);
};

// "#rrggbbaa" or "#rrggbb" to four values 0..1; false (rgba untouched) otherwise.
bool parseTerrainColor(const std::string& text, float rgba[4]);
// The four children of a tile, north-west first, then north-east, south-west, south-east.
TileKey childTileKey(const TileKey& key, int quadrant);
// Vertices per tile edge from the option: limited to 5..129 and made odd.
int terrainTileVertices(int tileSizeOption);
// Depth of a tile's skirt in metres: skirtRatio of the tile's width, never
// less than kMinSkirtRatio of it (a zero ratio would leave cracks between
// tiles of different levels).
constexpr double kMinSkirtRatio = 0.02;
double tileSkirtDepthM(double tileWidthM, double skirtRatio);
// Projected size in pixels (OpenSceneGraph's pixel size of the tile's bounding
// sphere) above which a tile is replaced by its four children: a grid cell may
// cover kTileCellPixels at range factor 7; a larger factor refines sooner.
constexpr double kTileCellPixels = 16.0;
double tileSplitPixels(int tileVertices, double minTileRangeFactor);
// The level of detail: a tile is replaced by its four children while its
// geometric error, projected at the point of its bound nearest the eye, is
// larger than the pixel tolerance, or while a texel of its imagery (where an
// image layer has deeper tiles) covers more than kTileTexelPixels. The
// tolerance is kTilePixelTolerance at range factor 7 and grows as the factor
// shrinks (the low quality level refines later).
constexpr double kTilePixelTolerance = 2.0;
constexpr double kTileTexelPixels = 1.0;
// A layer the shaders only sample (shared and hidden: the land masks, which
// tell the sea from the land) refines only once one of its texels covers
// kSampledTexelPixels: the edge it draws is its texels interpolated and
// thresholded, a smooth line within a texel of the coast, so at the whole
// globe it needs no tiles deeper than the map's own.
constexpr double kSampledTexelPixels = 4.0;
double terrainPixelTolerance(double minTileRangeFactor);
// The refinement measure of a tile seen at `pixelsPerMetre` (at its nearest
// point; `foreshortening` the cosine between the view ray and the ground
// there): greater than 1 when the tile should be replaced by its children.
double tileRefinement(double geometricErrorM, double texelM, double pixelsPerMetre, double foreshortening,
                      double tolerancePx);
// True when a bound (centre, radius, farthest point from the centre of the
// earth) lies wholly behind the horizon of a sphere of occluderRadiusM seen
// from eye (all in the same earth-centred frame).
bool behindHorizon(const osg::Vec3d& eye, const osg::Vec3d& centre, double radius, double maxRadiusM,
                   double occluderRadiusM);

// ---- 11. Height sources, terrain, engine and map node --------------------------

// Heights under the terrain. Tile-building threads call it, so an
// implementation serialises its own state.
class HeightSource : public osg::Referenced {
public:
    // Height in metres above the ellipsoid, unscaled; 0 where nothing is known.
    virtual double heightAt(double lonDeg, double latDeg) = 0;
    // The heights of a grid of points, row j at latsDeg[j] and column i at
    // lonsDeg[i], into out[j * columns + i]; a source that can serve a whole
    // tile in one pass overrides it (by default heightAt point by point).
    virtual void heightGrid(const double* lonsDeg, int columns, const double* latsDeg, int rows, float* out);
};

// Heights of the map's elevation layers (the first layer with data wins),
// each times its layer's vertical scale; decoded tiles are cached.
osg::ref_ptr<HeightSource> createElevationLayerHeights(Map* map);

class QuadtreeTerrainEngine;

// What the map node offers about its terrain: the height the terrain shows.
class Terrain : public osg::Referenced {
public:
    explicit Terrain(QuadtreeTerrainEngine* engine) : engine_(engine) {}
    // The terrain's height in metres (vertical scale applied); false without an engine.
    bool getHeight(double lonDeg, double latDeg, double& heightM) const;
    QuadtreeTerrainEngine* getEngine() const { return engine_.get(); }

private:
    osg::observer_ptr<QuadtreeTerrainEngine> engine_;
};

// Traversal masks of the terrain: tiles keep every bit, so the camera
// manipulator's intersection (all bits) and picking (0x4) both reach them.
constexpr unsigned kTerrainNodeMask = 0xFFFFFFFFu;

// The globe's terrain: 2 x 1 tiles at level 0 in the global-geodetic tiling,
// each replaced by its four children (built by the database pager) when its
// projected size passes tileSplitPixels. Every image layer of the map is
// sampled by index in the terrain program; see terrain_engine.cpp for the
// uniform names.
class QuadtreeTerrainEngine : public TerrainEngineNode {
public:
    QuadtreeTerrainEngine(Map* map, const TerrainOptions& options, const osg::EllipsoidModel* ellipsoid);
    Map* getMap() const { return map_.get(); }
    const TerrainOptions& getOptions() const { return options_; }
    // Heights come from this source (null: the map's elevation layers).
    void setHeightSource(HeightSource* source);
    // Multiplies every height of the geometry; rebuilds the tiles.
    void setVerticalScale(float scale);
    float getVerticalScale() const { return verticalScale_; }
    // The height the geometry is built from (scaled), at a point.
    double heightAt(double lonDeg, double latDeg) const;
    // Throws away every tile and builds the level-0 tiles again.
    void rebuild();
    // Built tiles so far (for the benchmark and the tests).
    unsigned tilesBuilt() const;
    // Builds one tile's node (the pager calls it through the tile names);
    // null for a generation other than the current one.
    osg::ref_ptr<osg::Node> createTileNode(const TileKey& key, unsigned generation);
    // The current tree's generation (a rebuild starts the next one).
    unsigned generation() const;
    // Rebuilds when the map's layer lists changed (its update callback calls it).
    void update();
    // Releases in the state's context (current) the texture objects of the
    // tiles its last frame drew their children in place of, where that frame
    // drew no tile with them; a tile drawn again later has its texture made
    // again from the layer's source in that draw. How many were released.
    unsigned releaseCoveredTextures(osg::State& state);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    osg::ref_ptr<Map> map_;
    TerrainOptions options_;
    osg::ref_ptr<const osg::EllipsoidModel> ellipsoid_;
    std::atomic<float> verticalScale_{1.0f};
};

// The root of the globe: a coordinate system node (WGS84 ellipsoid) over the
// terrain engine built from a map and map-node options.
class MapNode : public osg::CoordinateSystemNode {
public:
    explicit MapNode(Map* map, const MapNodeOptions& options = MapNodeOptions());
    Map* getMap() const { return map_.get(); }
    const MapNodeOptions& getMapNodeOptions() const { return options_; }
    Terrain* getTerrain() const { return terrain_.get(); }
    QuadtreeTerrainEngine* getTerrainEngine() const { return engine_.get(); }

private:
    osg::ref_ptr<Map> map_;
    MapNodeOptions options_;
    osg::ref_ptr<QuadtreeTerrainEngine> engine_;
    osg::ref_ptr<Terrain> terrain_;
};

}  // namespace geo
