// clw_scene_builder.cpp: a CLWModel as an OpenSceneGraph subgraph, and the
// process-wide model texture cache.
//
// Sections
//   1. Texture cache and texture loading
//   2. Geometry of polygon groups
//   3. CLWSceneBuilder: groups, two render passes, root matrix

#include <filesystem>

#include <osg/AlphaFunc>
#include <osg/Depth>
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgUtil/TangentSpaceGenerator>

#include "scene/clw/clw_builder.h"

namespace {

// ---- 1. Texture cache -------------------------------------------------------

// Texels at or above this alpha are drawn in the opaque pass, the rest in
// the depth-sorted translucent pass.
constexpr float kClwOpaqueAlpha = 0.85f;
constexpr float kClwMaxAnisotropy = 8.0f;
constexpr double kClwRootRotationXDeg = 270.0;

// The function-local static is built on first use, so code in other translation units can reach
// the cache during start-up without depending on initialisation order.
CLWTextureCache& modelTextureCache() {
    static CLWTextureCache cache;
    return cache;
}

// Stand-ins for missing normal and specular maps: one white texel each. The
// images built on them do not own them.
unsigned char kWhiteNormalTexel[4] = {255, 255, 255, 255};
unsigned char kWhiteSpecularTexel[4] = {255, 255, 255, 255};

osg::ref_ptr<osg::Image> whiteImage(unsigned char* texel) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // NO_DELETE is essential because the texel is a static array, which must never be freed. RGBA
    // with unsigned bytes reads exactly the array's four bytes.
    image->setImage(1, 1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texel, osg::Image::NO_DELETE, 1);
    return image;
}

// The image must not be null, since it is dereferenced at once; loadMap checks it first. REPEAT
// wrapping lets texture coordinates outside 0..1 tile.
osg::ref_ptr<osg::Texture2D> makeTexture(osg::Image* image) {
    image->setDataVariance(osg::Object::STATIC);
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image);
    t->setDataVariance(osg::Object::STATIC);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_R, osg::Texture::REPEAT);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    t->setMaxAnisotropy(kClwMaxAnisotropy);
    return t;
}

// Reads an image from the model's folder; null when it does not read.
osg::ref_ptr<osg::Image> readModelImage(const std::string& baseDirectory, const std::string& name) {
    // An absolute name replaces the base directory under the rules of path's operator/, so such
    // names are read from where they point.
    const std::filesystem::path path =
        baseDirectory.empty() ? std::filesystem::path(name) : std::filesystem::path(baseDirectory) / name;
    // The error_code overload reports a failed query as "not a regular file" instead of throwing.
    // Absent maps and folders return null here, before any image plugin is searched for.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    try {
        return osgDB::readRefImageFile(path.string());
    } catch (...) {  // a plugin that throws must not take the build down
        return nullptr;
    }
}

// Finds or loads one map into the cache. A missing normal or specular map
// becomes a white texture; a missing diffuse map is not stored.
void loadMap(CLWTextureCache& cache, const std::string& key, const std::string& baseDirectory,
             const std::string& name, unsigned char* whiteTexel) {
    // The first texture stored under a key stays, including a white one, until it is released or
    // the cache is cleared. A diffuse map that failed to load leaves no entry, so the next build
    // tries the file again.
    if (cache.count(key)) return;
    osg::ref_ptr<osg::Image> image = readModelImage(baseDirectory, name);
    if (!image && whiteTexel) image = whiteImage(whiteTexel);
    if (image) cache[key] = makeTexture(image.get());
}

// ---- 2. Geometry ------------------------------------------------------------

osg::Texture2D* lookUp(const CLWTextureCache& cache, const std::string& key) {
    // The returned pointer is borrowed: the map holds the reference, so a caller that keeps the
    // texture needs its own ref_ptr.
    const auto it = cache.find(key);
    return it == cache.end() ? nullptr : it->second.get();
}

// Tangent, binormal and normal arrays on texture units 1, 2 and 3, from the
// texture coordinates of unit 0.
void addTangentSpace(osg::Geometry* g) {
    // Vertices, normals and the primitive set must already be in place, because the generator
    // walks the primitives. Untextured geometry has no coordinates on unit 0 and leaves here.
    if (!g->getTexCoordArray(0)) return;  // nothing to derive tangents from
    osg::ref_ptr<osgUtil::TangentSpaceGenerator> tsg = new osgUtil::TangentSpaceGenerator;
    tsg->generate(g, 0);
    osg::Array* arrays[3] = {tsg->getTangentArray(), tsg->getBinormalArray(), tsg->getNormalArray()};
    // The geometry takes its own references, so the arrays outlive the generator. Empty arrays are
    // skipped because a per-vertex binding needs one element for each vertex. These are coordinate
    // units: unit 1 carries tangents here while texture unit 1 holds the normal map.
    for (int k = 0; k < 3; ++k)
        if (arrays[k] && arrays[k]->getNumElements() > 0)
            g->setTexCoordArray(1 + k, arrays[k], osg::Array::BIND_PER_VERTEX);
}

// ---- 3. The builder ---------------------------------------------------------

osg::ref_ptr<osg::Group> makePass(osg::Node* model, osg::AlphaFunc::ComparisonFunction func, int bin,
                                  const char* binName) {
    // The state sits on a new group above the model, so both passes can share one node without
    // copying its geometry. OVERRIDE makes these alpha and depth settings win over those set
    // further down, unless those are PROTECTED.
    osg::ref_ptr<osg::Group> pass = new osg::Group;
    pass->addChild(model);
    osg::StateSet* ss = pass->getOrCreateStateSet();
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    ss->setAttributeAndModes(new osg::AlphaFunc(func, kClwOpaqueAlpha), onOverride);
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 0.0, 1.0, true), onOverride);
    ss->setRenderBinDetails(bin, binName);
    return pass;
}

// Sorts polygon indices into one group per texture or flat colour and loads the maps on the way.
// With a model key, cache keys are the base directory, "*" and the file name: "m/a" and "wall.bmp"
// give "m/a*wall.bmp" and "m/a*wall_n.png". The text of modelKey itself does not enter the key.
// Without one, bare file names are used.
CLWPolygonGroups groupPolygons(const CLWModel& model, const std::string& modelKey,
                               const std::string& baseDirectory, CLWTextureCache& cache) {
    CLWPolygonGroups groups;
    const std::string prefix = modelKey.empty() ? std::string() : baseDirectory + "*";
    // The declared count and the real vector size both limit the loop, so a count larger than the
    // data cannot read past the end.
    for (int32_t i = 0; i < model.polygonCount && size_t(i) < model.polygons.size(); ++i) {
        const CLWPolygon& p = model.polygons[i];
        // A negative or out-of-range index, or a texture without a file name, sends the polygon to
        // the colour groups.
        const bool textured = p.textureIndex >= 0 && size_t(p.textureIndex) < model.textures.size() &&
                              !model.textures[p.textureIndex].fileName.empty();
        if (!textured) {
            groups.colour[clwPolygonColour(p)].push_back(i);
            continue;
        }
        const std::string& name = model.textures[p.textureIndex].fileName;
        const std::string normalName = normalMapName(name), specularName = specularMapName(name);
        CLWPolygonGroups::TextureGroup& group = groups.texture[prefix + name];
        // An empty list marks the first polygon of this texture, so the three maps are looked up
        // once per group. The test has to come before the push_back below.
        if (group.polygons.empty()) {
            group.normalKey = prefix + normalName;
            group.specularKey = prefix + specularName;
            loadMap(cache, prefix + name, baseDirectory, name, nullptr);
            loadMap(cache, group.normalKey, baseDirectory, normalName, kWhiteNormalTexel);
            loadMap(cache, group.specularKey, baseDirectory, specularName, kWhiteSpecularTexel);
        }
        group.polygons.push_back(i);
    }
    return groups;
}

}  // namespace

// The stored channels are inverted: 0 becomes 1.0, 51 becomes 0.8 and 255 becomes 0.0. Alpha is
// fixed at 1, above the opaque threshold.
std::array<float, 4> clwPolygonColour(const CLWPolygon& p) {
    return {float(1.0 - p.red / 255.0), float(1.0 - p.green / 255.0), float(1.0 - p.blue / 255.0), 1.0f};
}

// Appends one triangle to whichever arrays the geometry already has. Every check comes before the
// first push_back, so a rejected polygon adds nothing and the arrays stay equally long.
bool addPolygonVertices(osg::Geometry* geometry, const CLWModel& model, int32_t i, int row) {
    auto* vertices = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray());
    if (!vertices || i < 0 || size_t(i) >= model.polygons.size()) return false;
    // Positions come from the model's points unless row selects a frame of animation slot 0. A
    // negative row, or a slot without frames, keeps the points.
    const std::vector<float>* positions = &model.points;
    const CLWAnimation& slot0 = model.animations[0];
    if (row >= 0 && slot0.frameCount > 0) {
        if (size_t(row) >= slot0.frames.size()) return false;
        positions = &slot0.frames[row];
    }
    const CLWPolygon& p = model.polygons[i];
    int32_t v[3];
    // A missing corner repeats the one before it, and a missing first corner becomes 0. Indices
    // (5, -1, -1) give (5, 5, 5), a degenerate triangle that still takes three vertices.
    v[0] = p.a < 0 ? 0 : p.a;
    v[1] = p.b >= 0 ? p.b : v[0];
    v[2] = p.c >= 0 ? p.c : v[1];
    // Vertex k uses floats 3k to 3k + 2. With nine floats, k = 2 needs all nine and passes, while
    // k = 3 needs twelve and is rejected.
    for (int32_t k : v)
        if (size_t(k) * 3 + 3 > positions->size()) return false;

    for (int32_t k : v) vertices->push_back(osg::Vec3((*positions)[3 * k], (*positions)[3 * k + 1], (*positions)[3 * k + 2]));
    auto* uvs = dynamic_cast<osg::Vec2Array*>(geometry->getTexCoordArray(0));
    auto* colours = dynamic_cast<osg::Vec4Array*>(geometry->getColorArray());
    if (uvs) {
        // Negative coordinates move up by one: -0.25 becomes 0.75. A value such as -1.25 becomes
        // -0.25 and is left to the REPEAT wrap, which ignores whole steps.
        auto wrap = [](float t) { return t < 0.0f ? t + 1.0f : t; };
        for (int k = 0; k < 3; ++k) uvs->push_back(osg::Vec2(wrap(p.uv[2 * k]), wrap(p.uv[2 * k + 1])));
        // White vertices keep the polygon's own colour from tinting the texture.
        if (colours)
            for (int k = 0; k < 3; ++k) colours->push_back(osg::Vec4(1, 1, 1, 1));
    } else if (colours) {
        const std::array<float, 4> c = clwPolygonColour(p);
        for (int k = 0; k < 3; ++k) colours->push_back(osg::Vec4(c[0], c[1], c[2], c[3]));
    }
    // Normals come from the polygon whatever the row, so each animation frame gets the same ones.
    if (auto* normals = dynamic_cast<osg::Vec3Array*>(geometry->getNormalArray())) {
        for (int k = 0; k < 3; ++k) {
            osg::Vec3 n(p.vertexNormals[3 * k], p.vertexNormals[3 * k + 1], p.vertexNormals[3 * k + 2]);
            n.normalize();
            normals->push_back(n);
        }
    }
    return true;
}

osg::ref_ptr<osg::Geometry> buildPolygonGeometry(const CLWModel& model, const std::vector<int32_t>& polygons,
                                                 int row, osg::Texture2D* diffuse, osg::Texture2D* normalMap,
                                                 osg::Texture2D* specularMap) {
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    // Rows up to 0 get colours and, given a diffuse texture, coordinates and texture state; later
    // rows hold just positions and normals. Without a diffuse texture the polygons fall back to
    // their own colours.
    const bool textured = diffuse && row <= 0;
    g->setVertexArray(new osg::Vec3Array);
    if (textured) g->setTexCoordArray(0, new osg::Vec2Array, osg::Array::BIND_PER_VERTEX);
    if (row <= 0) g->setColorArray(new osg::Vec4Array, osg::Array::BIND_PER_VERTEX);
    g->setNormalArray(new osg::Vec3Array, osg::Array::BIND_PER_VERTEX);
    if (textured) {
        osg::StateSet* ss = g->getOrCreateStateSet();
        ss->setTextureAttributeAndModes(0, diffuse, osg::StateAttribute::ON);
        ss->setTextureAttributeAndModes(1, normalMap, osg::StateAttribute::ON);
        ss->setTextureAttributeAndModes(2, specularMap, osg::StateAttribute::ON);
    }
    int added = 0;
    for (int32_t i : polygons) added += addPolygonVertices(g.get(), model, i, row) ? 1 : 0;
    if (added == 0) return nullptr;
    // Rejected polygons added no vertices, so the count follows the accepted ones: four out of
    // five give 12 vertices.
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3 * added));
    addTangentSpace(g.get());
    return g;
}

// Makes one drawable per group and skips groups in which no polygon was usable, so the geode can
// end up empty.
osg::ref_ptr<osg::Geode> buildModelGeode(const CLWModel& model, int row, const CLWPolygonGroups& groups,
                                         const CLWTextureCache& snapshot) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (const auto& [colour, polygons] : groups.colour)
        if (osg::ref_ptr<osg::Geometry> g = buildPolygonGeometry(model, polygons, row, nullptr, nullptr, nullptr))
            geode->addDrawable(g.get());
    for (const auto& [key, group] : groups.texture) {
        osg::ref_ptr<osg::Geometry> g =
            buildPolygonGeometry(model, group.polygons, row, lookUp(snapshot, key),
                                 lookUp(snapshot, group.normalKey), lookUp(snapshot, group.specularKey));
        if (g) geode->addDrawable(g.get());
    }
    return geode;
}

// Cuts at the last dot and always asks for a PNG: "wall.bmp" gives "wall_n.png". A name without a
// dot gets just the suffix, "wall_n".
std::string normalMapName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + "_n" : name.substr(0, dot) + "_n.png";
}

std::string specularMapName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + "_s" : name.substr(0, dot) + "_s.png";
}

// The prefix is the base directory the model was built with, without the "*". Textures still
// referenced outside the cache stay in it, and a later call can release them.
void releaseModelTextures(const std::string& prefix) {
    if (prefix.empty()) return;
    const std::string start = prefix + "*";
    CLWTextureCache& cache = modelTextureCache();
    // Keys are sorted, so those with this start lie next to each other. The "*" in the start keeps
    // "m/a" from matching keys of "m/ab". A count below 2 means the cache is the sole owner.
    for (auto it = cache.lower_bound(start); it != cache.end() && it->first.compare(0, start.size(), start) == 0;) {
        if (it->second->referenceCount() < 2)
            it = cache.erase(it);
        else
            ++it;
    }
}

// Drops only the cache's own references; textures bound to living geometry survive.
void clearModelTextureCache() { modelTextureCache().clear(); }

osg::Texture2D* findModelTexture(const std::string& key) { return lookUp(modelTextureCache(), key); }

size_t modelTextureCacheSize() { return modelTextureCache().size(); }

osg::ref_ptr<osg::MatrixTransform> CLWSceneBuilder(const std::string& modelKey, const std::string& baseDirectory,
                                                   CLWModel* model, osg::Group* particleParent) {
    if (!model) return nullptr;
    osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
    // A group supplied by the caller is not attached to the root here, so the root's rotation does
    // not reach it through this function. The fallback group is a child of the root and turns with
    // it.
    osg::ref_ptr<osg::Group> particles = particleParent;
    if (!particles) {
        particles = new osg::Group;
        root->addChild(particles.get());
    }

    CLWTextureCache localCache;
    // Without a model key the textures go into a local map and afterwards live only through the
    // geometry that uses them.
    CLWTextureCache& cache = modelKey.empty() ? localCache : modelTextureCache();
    const CLWPolygonGroups groups = groupPolygons(*model, modelKey, baseDirectory, cache);
    // The copy duplicates references, not pixels. It raises each count to at least 2, so the
    // textures stay alive during the build even if their shared entries are removed.
    const CLWTextureCache snapshot = cache;

    osg::ref_ptr<osg::Geode> geode = model->animations[0].frameCount > 0
                                         ? buildMorphGeode(*model, groups, snapshot, root.get())
                                         : buildModelGeode(*model, -1, groups, snapshot);
    // The two alpha tests are complementary: a fragment at 0.85 passes only here, one at 0.80 only
    // in the next pass. Bin 0 is drawn before bin 1, so the opaque parts already fill the depth
    // buffer.
    root->addChild(makePass(geode.get(), osg::AlphaFunc::GEQUAL, 0, "RenderBin").get());
    root->addChild(makePass(geode.get(), osg::AlphaFunc::LESS, 1, "DepthSortedBin").get());
    buildParticleEmitters(*model, root.get(), particles.get());
    // Must stay after the geometry and emitter steps, which read the model.
    model->release();

    // A turn of 270 degrees about X sends the model's +Z to +Y and its +Y to -Z. The two zero
    // angles add nothing.
    const double toRadians = double(float(kClwRootRotationXDeg) * 3.1415927f / 180.0f);
    root->setMatrix(osg::Matrixd::rotate(toRadians, osg::Vec3d(1, 0, 0), 0.0, osg::Vec3d(0, 1, 0), 0.0,
                                         osg::Vec3d(0, 0, 1)));
    return root;
}
