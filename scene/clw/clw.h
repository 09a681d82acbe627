// clw.h: ".clw" 3D models: the file record in memory, its reader, and the
// builder that turns a model into an OpenSceneGraph subgraph.
//
// Sections
//   1. Records of a model in memory (layouts asserted, host byte order)
//   2. Reading a ".clw" file
//   3. Building the scene graph and the model texture cache
//
// A ".clw" file is an IFF-style container with big-endian numbers: "FORM"
// length "COBJ", then chunks of tag, length, element size and payload.
// The normals of "POL2" records and the whole "PART" payload are
// little-endian. The particle classes and the particle-kind table are in
// scene/clw/clw_particles.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <osg/ref_ptr>

namespace osg {
class Geode;
class Geometry;
class Group;
class MatrixTransform;
class Texture2D;
}  // namespace osg

// ---- 1. Records -------------------------------------------------------------

// Capacities of a model, fixed by the format.
constexpr int kClwMaxTextures = 99;          // "TIMG" chunks
constexpr int kClwAnimationSlots = 50;       // "ANIM" animation index 0..49
constexpr int kClwMaxFrames = 600;           // "ANIM" frame index 0..599
constexpr int kClwEmitterSlots = 20;         // "PART" records
constexpr int kClwParticleKinds = 15;        // particle kind 0..14
constexpr size_t kClwPolygonSize = 152;      // largest "POLS"/"POL2" element
constexpr size_t kClwTextureRecordSize = 456;  // largest "TIMG" element
constexpr size_t kClwTextureNameOffset = 192;  // file name inside a "TIMG" record
constexpr size_t kClwTextureNameMax = 263;     // characters of that name
constexpr size_t kClwEmitterSize = 204;        // one "PART" record

// One triangle; the layout of a "POLS" record (152 bytes), host byte order.
struct CLWPolygon {
    int32_t a, b, c;            // vertex indices; a = -1 marks the terminator
    int32_t reserved12;
    int32_t textureIndex;       // into the "TIMG" textures; negative: untextured
    int32_t reserved20;
    float faceNormal[3];        // computed by the reader
    uint8_t reserved36[12];
    int16_t red, green, blue;   // inverted: stored value = 255 - channel
    int16_t padding54;
    float uv[6];                // (u, v) of a, then b, then c
    float vertexNormals[9];     // normals of a, b, c
    uint8_t reserved116[36];
};
static_assert(sizeof(CLWPolygon) == kClwPolygonSize, "\"POLS\" record is 152 bytes");
static_assert(offsetof(CLWPolygon, textureIndex) == 16);
static_assert(offsetof(CLWPolygon, faceNormal) == 24);
static_assert(offsetof(CLWPolygon, red) == 48);
static_assert(offsetof(CLWPolygon, blue) == 52);
static_assert(offsetof(CLWPolygon, uv) == 56);
static_assert(offsetof(CLWPolygon, vertexNormals) == 80);

// One texture of the model: the file name, directory part stripped.
struct CLWTextureSlot {
    std::string fileName;
};

// Morph frames of one animation index.
struct CLWAnimation {
    std::vector<std::vector<float>> frames;  // frame k: x, y, z per point
    int32_t frameCount = 0;
    int32_t durationMs = 0;
};

// One particle emitter; the layout of a "PART" record (204 bytes, little-endian).
struct CLWEmitter {
    int32_t kind;               // row of clwParticleKinds; negative: slot unused
    uint8_t reserved4[12];
    int32_t reserved16;         // -1 after reading
    float scale;
    int32_t tile;               // tile of the 4 x 4 particle atlas
    float reserved28;           // 0 after reading
    float reserved32;           // 0 after reading
    uint8_t reserved36[80];
    float position[3];          // model units, before scaling
    uint8_t reserved128[76];
};
static_assert(sizeof(CLWEmitter) == kClwEmitterSize, "\"PART\" record is 204 bytes");
static_assert(offsetof(CLWEmitter, reserved16) == 16);
static_assert(offsetof(CLWEmitter, scale) == 20);
static_assert(offsetof(CLWEmitter, tile) == 24);
static_assert(offsetof(CLWEmitter, reserved28) == 28);
static_assert(offsetof(CLWEmitter, reserved32) == 32);
static_assert(offsetof(CLWEmitter, position) == 116);

// A whole model. Empty (no points, no polygons, unused emitters) when fresh
// and after release().
struct CLWModel {
    std::vector<float> points;                 // "PNTS": x, y, z per point
    std::vector<CLWPolygon> polygons;          // terminator record last
    std::vector<CLWTextureSlot> textures;      // file order, at most 99
    std::vector<uint8_t> normalBuffer;         // "NMLS" payload, unconverted, unused
    std::array<CLWAnimation, kClwAnimationSlots> animations;
    int32_t polygonCount = 0;                  // terminator not counted
    std::array<CLWEmitter, kClwEmitterSlots> emitters;
    bool storedNormals = false;                // vertex normals came from the file

    CLWModel();
    // Frees every array and clears the record.
    void release();
    // Recolours every polygon whose three stored channels are each within 1
    // of the source channel (stored, inverted values).
    void replaceColor(int16_t sourceRed, int16_t sourceGreen, int16_t sourceBlue,
                      int16_t targetRed, int16_t targetGreen, int16_t targetBlue);
    // Number of points of "PNTS".
    size_t pointCount() const { return points.size() / 3; }
};

// ---- 2. Reading -------------------------------------------------------------

// Why a file was refused; the UI text table turns these into messages.
enum class CLWStatus {
    Ok,
    EmptyPath,       // no file name given
    OpenFailed,      // the file cannot be opened or read
    NotClw,          // no "FORM" ... "COBJ" header
    FormTooShort,    // FORM length of 112 or less
    Truncated,       // the file ends inside its FORM or a chunk
    BadChunk,        // a size, count or index in a chunk is out of its limits
    NoGeometry,      // no points or no polygons
    TooLarge,        // larger than any model the program reads
    Count
};

// Reads the file at `path` (program UTF-16 path) into `model`, which is
// released first. true when the model holds points and polygons.
bool CLWReader(const char16_t* path, CLWModel& model);
// The same with the reason of a refusal.
CLWStatus readClwFile(const char16_t* path, CLWModel& model);
// Reads a whole ".clw" file image from memory.
CLWStatus readClwMemory(const uint8_t* data, size_t size, CLWModel& model);
// Sorts the polygons and computes face and smooth vertex normals (what the
// reader does for files without stored vertex normals).
void computeClwNormals(CLWModel& model);

// ---- 3. Building ------------------------------------------------------------

// Builds the subgraph of `model` under a transform rotated 270 degrees about
// x, then releases the model. A non-empty modelKey shares textures through the
// model texture cache. Texture files are read from baseDirectory (the model's
// folder; empty: the names as they stand). particleParent receives the
// particle nodes; null: a group made as the transform's first child. Null
// only when model is null.
osg::ref_ptr<osg::MatrixTransform> CLWSceneBuilder(const std::string& modelKey,
                                                   const std::string& baseDirectory,
                                                   CLWModel* model, osg::Group* particleParent);
// "bark.jpg" -> "bark_n.png"; "bark" -> "bark_n" (only the last dot counts).
std::string normalMapName(const std::string& name);
// "bark.jpg" -> "bark_s.png"; "bark" -> "bark_s".
std::string specularMapName(const std::string& name);
// Drops cached textures whose key is prefix + "*" + name and that nothing but
// the cache holds. The prefix is the base directory the models were built with.
void releaseModelTextures(const std::string& prefix);
// Empties the model texture cache (when the globe is destroyed).
void clearModelTextureCache();
// The cached texture under a key (base directory + "*" + file name), or null.
osg::Texture2D* findModelTexture(const std::string& key);
// Number of entries of the model texture cache.
size_t modelTextureCacheSize();
