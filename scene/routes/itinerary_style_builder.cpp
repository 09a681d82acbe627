// itinerary_style_builder.cpp: style nodes shared by equal styles, and the
// model, shader program and texture caches behind them with their use counts.
#include "scene/clw/clw.h"
#include "scene/routes/itinerary.h"
#include "scene/routes/route_shapes.h"
#include "scene/scene.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/CullFace>
#include <osg/Program>
#include <osgDB/ReadFile>

#include <algorithm>

namespace KST {

// Turns an ItineraryStyle into a drawable node whose state set carries the matrices, shader
// program, material uniforms and textures, and gives the same node to later requests with an equal
// style. buildItineraryStyle takes one use of a model, a program and a texture per unit from
// file-wide caches, filling an entry on its first use. releaseItineraryStyle gives these uses back
// by computing the same keys again, for which builtWith keeps the two inputs the style itself
// lacks. buildItineraryStyleInColours runs the same build, then repaints the generated textures in
// place. The caches are globals without a lock, so calls must not overlap.
bool hardwareInstancing = true;

namespace {

// A use stands for one built node, not for one reference. Erasing an entry drops the cache's own
// reference, and nodes that still hold the geometries keep them alive.
struct ModelEntry {
    osg::ref_ptr<osg::Geode> geode;
    int32_t uses = 0;
};
struct ProgramEntry {
    osg::ref_ptr<osg::Program> program;
    int32_t uses = 0;
};
struct TextureEntry {
    osg::ref_ptr<osg::Texture2D> texture;
    int32_t uses = 0;
};
using ShaderTable = std::map<int, std::vector<std::string>>;

// Holds the owning reference to each node; the raw pointers handed out by buildItineraryStyle and
// the keys of builtWith rely on it.
std::map<ItineraryStyle, osg::ref_ptr<Itinerary::StyleImplementation>> styleCache;
// What a node was built with: the table index (keys of its default textures)
// and whether its program draws instances.
struct BuiltWith {
    int index = 0;
    bool instancing = true;
};
std::map<const Itinerary::StyleImplementation*, BuiltWith> builtWith;
std::map<std::string, ModelEntry> modelCache;
// Programs by instancing (the instance number's source) and shader files.
std::map<std::pair<bool, ShaderTable>, ProgramEntry> programCache;
std::map<std::string, TextureEntry> textureCache;
int32_t styleIdCounter = 0;
std::string dataFolder;  // empty: the folder of the globe's atmosphere
// Kept apart from the uniform, so that a strength set before the uniform exists is used when it is
// created.
float atmoStrength = 1.0f;
osg::ref_ptr<osg::Uniform> atmoUniform;

// OpenGL's own shader type values, which osg::Shader::Type shares, so a table key can be cast
// straight to a shader type.
constexpr int kFragmentShader = 35632, kVertexShader = 35633, kGeometryShader = 36313;

// Where the driver draws no instances the instance number comes from the fog coordinate.
void replaceInstanceId(std::string& source) {
    static const std::string kInstanceId = "gl_InstanceID", kFogCoord = "gl_FogCoord";
    // The search goes on from the replaced spot; the new name does not contain the old one, so the
    // loop ends.
    for (size_t at = source.find(kInstanceId); at != std::string::npos; at = source.find(kInstanceId, at))
        source.replace(at, kInstanceId.size(), kFogCoord);
}

osg::ref_ptr<osg::Image> onePixel(uint8_t r, uint8_t g, uint8_t b) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    uint8_t* p = image->data();
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
    return image;
}

// Resolves the default files first, so a style that names "default_frag.glsl" and one that names
// nothing get equal tables. The table is also the program cache key: build and release must both
// take it from here.
ShaderTable shaderTable(const ItineraryStyle& s) {
    ShaderTable t;
    t[kVertexShader] = s.vertexShaders.empty()
                           ? std::vector<std::string>{s.sides != 0 ? "curve_vert.glsl" : "shape_vert.glsl"}
                           : s.vertexShaders;
    t[kGeometryShader] = s.geometryShaders;
    t[kFragmentShader] = s.fragmentShaders.empty() ? std::vector<std::string>{"default_frag.glsl"} : s.fragmentShaders;
    return t;
}

// A named texture is keyed by its file name alone, so the same file on two units is one entry with
// two uses.
std::string textureKey(const ItineraryStyle& s, int unit, int index) {
    return s.textures[size_t(unit)].empty() ? defaultTextureKey(index, unit) : s.textures[size_t(unit)];
}

template <class Cache, class Key>
void dropUse(Cache& cache, const Key& key) {
    // An entry with 2 uses goes to 1 and stays; one with 1 use goes to 0 and is erased. An unknown
    // key changes nothing.
    auto it = cache.find(key);
    if (it != cache.end() && --it->second.uses < 1) cache.erase(it);
}

osg::ref_ptr<osg::Node> loadModel(const std::string& file) {
    // A leading slash marks a full path; other names are taken from the data folder.
    const std::string path = file.find('/') == 0 ? file : itineraryDataFolder() + file;
    // ".clw" models have no scene-graph reader: straight to the model reader.
    const bool clw = path.size() >= 4 && path.compare(path.size() - 4, 4, ".clw") == 0;
    // A file the scene-graph readers cannot load also falls through to the model reader below,
    // whatever its extension.
    osg::ref_ptr<osg::Node> loaded = clw ? nullptr : osgDB::readNodeFile(path);
    if (loaded) return loaded;
    CLWModel model;
    std::u16string wide;
    if (!toWidePath(path, &wide) || !CLWReader(wide.c_str(), model)) return nullptr;
    // Texture files are read beside the model, in its "style1" folder.
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return CLWSceneBuilder(path, folder + "/style1", &model, nullptr);
}

osg::Matrixd baseMatrix(const ItineraryStyle& s, const osg::BoundingBox& box, osg::StateSet* ss) {
    // OSG multiplies row vectors, so the leftmost factor acts first: the centre moves to the
    // origin before scaling and turning. An empty box has its centre at 0 and a negative width, so
    // it is neither moved nor scaled.
    osg::Matrixd m = osg::Matrixd::translate(-box.center());
    // The wider of X and Y is brought to 2 units and Z follows by the same factor: a box 4 wide
    // and 2 deep is scaled by 0.5 to 2 by 1.
    const double widest = std::max(box.xMax() - box.xMin(), box.yMax() - box.yMin());
    if (widest > 0) m = m * osg::Matrixd::scale(2 / widest, 2 / widest, 2 / widest);
    const double deg = M_PI / 180;
    if (s.sides != 0) {
        // The prism is built along Z; the turn by -90 degrees lays its axis on +Y. rotationY then
        // spins it about that axis before size2 and size1 stretch the cross-section, so the
        // stretch stays on X and Z and the length along Y is untouched.
        m = m * osg::Matrixd::rotate(-90 * deg, osg::X_AXIS) * osg::Matrixd::rotate(s.rotationY * deg, osg::Y_AXIS) *
            osg::Matrixd::scale(s.size2, 1, s.size1);
        ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    } else {
        // These models are turned from Z to Y like the prisms, but are drawn from both sides.
        if (s.modelFile.find(".clw") != std::string::npos) {
            m = m * osg::Matrixd::rotate(-90 * deg, osg::X_AXIS);
            ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        }
        // Scaling comes before the turns here, so the sizes follow the model's own axes: size1
        // along Y, size2 across it. The turns are then about the fixed Y, X and Z axes, in that
        // order.
        m = m * osg::Matrixd::scale(s.size2, s.size1, s.size2) * osg::Matrixd::rotate(s.rotationY * deg, osg::Y_AXIS) *
            osg::Matrixd::rotate(s.rotationX * deg, osg::X_AXIS) * osg::Matrixd::rotate(s.rotationZ * deg, osg::Z_AXIS);
    }
    return m;
}

// Without the globe's atmosphere the style shaders are compiled without
// "#define ATMO" and without the atmosphere parts they would call.
osg::ref_ptr<osg::Program> buildProgram(const ShaderTable& table) {
    osg::ref_ptr<osg::Program> program = new osg::Program;
    const ObjectAtmosphere* a = earthHooks().atmosphere ? earthHooks().atmosphere(nullptr) : nullptr;
    const std::string folder = itineraryDataFolder();
    // GLSL 1.30 has the instance id only with the instanced-drawing extension.
    const std::string version =
        hardwareInstancing ? "#version 130\n#extension GL_ARB_draw_instanced : enable\n" : "#version 130\n";
    for (const auto& [type, files] : table)
        for (const std::string& file : files) {
            // Each file becomes a shader of its own. GLSL wants "#version" ahead of other code, so
            // the prefix comes first and vertex and fragment files must not bring their own;
            // geometry files get no prefix and must hold whatever they need.
            std::string source;
            if (type == kFragmentShader && a)
                source = version + "#define ATMO\n" + a->commonSource + a->modelSource + a->transmittanceSource +
                         readShaderText(a->gfxFolder + "/object/atmo_frag.glsl") + readShaderText(folder + file);
            else if (type == kVertexShader && a)
                source = version + "#define ATMO\n" + a->commonSource +
                         readShaderText(a->gfxFolder + "/object/atmo_vert.glsl") + readShaderText(folder + file);
            else if (type == kFragmentShader || type == kVertexShader)
                source = version + readShaderText(folder + file);
            else
                source = readShaderText(folder + file);
            // Done on the joined text, so that the atmosphere parts are converted as well as the
            // style's file.
            if (!hardwareInstancing) replaceInstanceId(source);
            program->addShader(new osg::Shader(osg::Shader::Type(type), source));
        }
    return program;
}

osg::ref_ptr<osg::Texture2D> namedTexture(const std::string& name, int unit) {
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(itineraryDataFolder() + name);
    // A missing picture becomes one pixel that changes nothing: an upright normal (128, 128, 255)
    // on the normal map's unit 2, white elsewhere.
    if (!image) image = unit == 2 ? onePixel(128, 128, 255) : onePixel(255, 255, 255);
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image.get());
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    const bool tiny = image->s() < 4 || image->t() < 4;
    t->setFilter(osg::Texture::MIN_FILTER, tiny ? osg::Texture::LINEAR : osg::Texture::LINEAR_MIPMAP_LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return t;
}

// The generated colour texture's picture: the style's pattern in every row.
osg::ref_ptr<osg::Image> patternImage(const ItineraryStyle& s) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(kPatternTextureSize, kPatternTextureSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto row = patternTextureRow(s);
    // The row must hold exactly one image line of RGBA bytes: a longer one would run into the next
    // line and, at the last line, past the image.
    for (int y = 0; y < kPatternTextureSize; ++y) std::copy(row.begin(), row.end(), image->data(0, y));
    return image;
}

osg::ref_ptr<osg::Texture2D> patternTexture(const ItineraryStyle& s, int unit) {
    // Unit 2 holds normals, not colours, so it gets the flat normal pixel instead of the pattern.
    osg::ref_ptr<osg::Image> image = unit == 2 ? onePixel(128, 128, 255) : patternImage(s);
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image.get());
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    // Magnification reads one level: a mipmap filter there is refused (invalid enumerant).
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return t;
}

}  // namespace

void setItineraryDataFolder(const std::string& gfxFolder) {
    // An empty folder goes back to the atmosphere's folder, which is looked up anew on each call.
    dataFolder = gfxFolder.empty() ? std::string() : gfxFolder + "/itinerary/";
}
// The result ends in a slash or is empty, so callers append a file name directly; with an empty
// result the name is opened as it stands.
std::string itineraryDataFolder() {
    if (!dataFolder.empty()) return dataFolder;
    const ObjectAtmosphere* a = earthHooks().atmosphere ? earthHooks().atmosphere(nullptr) : nullptr;
    return a && !a->gfxFolder.empty() ? a->gfxFolder + "/itinerary/" : std::string();
}

osg::Uniform* itineraryAtmoStrengthUniform() {
    // Made on first request and owned here; callers share this one uniform, so a single set
    // reaches each state set that holds it.
    if (!atmoUniform) atmoUniform = new osg::Uniform("u_itineraryAtmoStrength", atmoStrength);
    return atmoUniform.get();
}

bool setItineraryAtmoStrength(float strength) {
    // False before the uniform exists does not mean the value is lost: it is stored and used on
    // creation.
    atmoStrength = strength;
    return atmoUniform ? atmoUniform->set(strength) : false;
}

// Returns -1 for a key that is not cached, which keeps it apart from a real count.
int itineraryModelUses(const std::string& key) {
    auto it = modelCache.find(key);
    return it == modelCache.end() ? -1 : it->second.uses;
}
int itineraryTextureUses(const std::string& key) {
    auto it = textureCache.find(key);
    return it == textureCache.end() ? -1 : it->second.uses;
}

// An equal style gets the existing node back without taking further uses, and index is then
// ignored. Index matters only for the keys of textures the style does not name. The cache owns the
// returned node.
Itinerary::StyleImplementation* buildItineraryStyle(const ItineraryStyle& style, int index) {
    // The reference stays valid while other entries are added, as std::map does not move its
    // elements.
    osg::ref_ptr<Itinerary::StyleImplementation>& slot = styleCache[style];
    if (slot) return slot.get();
    if (style.sides == 0 && style.modelFile.empty()) return nullptr;
    osg::ref_ptr<Itinerary::StyleImplementation> node = new Itinerary::StyleImplementation;
    // The node carries its own copy of the style, from which releaseItineraryStyle later works out
    // the cache keys.
    static_cast<ItineraryStyle&>(*node) = style;
    node->styleId = ++styleIdCounter;
    slot = node;
    // hardwareInstancing is a changeable global, so the value used for this build is recorded with
    // the node.
    builtWith[node.get()] = {index, hardwareInstancing};
    osg::StateSet* ss = node->getOrCreateStateSet();

    ModelEntry& model = modelCache[styleModelKey(style)];
    if (!model.geode) {
        model.uses = 0;
        osg::ref_ptr<osg::Node> loaded;
        if (style.sides != 0)
            loaded = createCylinderGeode(uint32_t(style.sides), 1.0f, 2.0f, true, style.flatNormals != 0);
        else
            loaded = loadModel(style.modelFile);
        model.geode = collectDrawablesIntoGeode(loaded.get());
        // A model that fails to load leaves an empty geode, so the entry counts as filled and the
        // file is not tried again while it is cached.
        if (!model.geode) model.geode = new osg::Geode;
    }
    ++model.uses;
    osg::BoundingBox box;
    for (unsigned i = 0; i < model.geode->getNumDrawables(); ++i) {
        osg::Geometry* g = model.geode->getDrawable(i)->asGeometry();
        if (!g) continue;
        if (osg::StateSet* own = g->getStateSet()) {
            // State on the geometry would win over the node's: a texture on unit 4 would hide the
            // one u_matrixBuffer reads, and the model's own program and uniforms would replace
            // those set below. The geometry is shared, so this changes it for all nodes using the
            // model.
            own->removeTextureAttribute(4, osg::StateAttribute::TEXTURE);
            own->removeAttribute(osg::StateAttribute::PROGRAM);
            own->getUniformList().clear();
        }
        g->setUseDisplayList(false);
        g->setUseVertexBufferObjects(true);
        node->addDrawable(g);
        box.expandBy(g->getBoundingBox());  // the box, not the bounding sphere of Node::getBound
    }
    const osg::Matrixd m = baseMatrix(style, box, ss);
    ss->addUniform(new osg::Uniform("u_matrixBuffer", 4));
    ss->addUniform(new osg::Uniform("u_baseMatrix", osg::Matrixf(m)));
    // Normals need the transposed inverse, hence the swapped indices below. With a scale of 2
    // along X the inverse holds 0.5 there, which keeps normals square to the stretched surface.
    const osg::Matrixd inv = osg::Matrixd::inverse(m);
    osg::Matrix3 normal(inv(0, 0), inv(1, 0), inv(2, 0), inv(0, 1), inv(1, 1), inv(2, 1), inv(0, 2), inv(1, 2),
                        inv(2, 2));
    ss->addUniform(new osg::Uniform("u_baseNormalMatrix", normal));

    // The instancing flag is part of the key because it changes the source: the same files built
    // in both modes are two programs.
    ProgramEntry& program = programCache[{hardwareInstancing, shaderTable(style)}];
    if (!program.program) {
        program.uses = 0;
        program.program = buildProgram(shaderTable(style));
    }
    ++program.uses;
    ss->setAttributeAndModes(program.program.get(), osg::StateAttribute::ON);

    ss->addUniform(new osg::Uniform("u_flat", style.flatNormals != 0));
    // Unit 4 is skipped because u_matrixBuffer has it.
    const std::pair<const char*, int> samplers[] = {{"u_diffTexture", 0}, {"u_specTexture", 1}, {"u_normTexture", 2},
                                                    {"transmittanceSampler", 3}, {"inscatterSampler", 5}};
    for (const auto& [name, unit] : samplers) ss->addUniform(new osg::Uniform(name, unit));
    ss->addUniform(new osg::Uniform("u_diffuse", osg::Vec3f(style.diffuse[0], style.diffuse[1], style.diffuse[2])));
    ss->addUniform(new osg::Uniform("u_ambient", osg::Vec3f(style.ambient[0], style.ambient[1], style.ambient[2])));
    ss->addUniform(new osg::Uniform("u_specular", osg::Vec3f(style.specular[0], style.specular[1], style.specular[2])));
    ss->addUniform(new osg::Uniform("u_emission", osg::Vec3f(style.emission[0], style.emission[1], style.emission[2])));
    ss->addUniform(new osg::Uniform("u_shininess", style.shininess));
    ss->addUniform(new osg::Uniform("u_alpha", style.alpha));
    ss->addUniform(new osg::Uniform("u_uvScale", osg::Vec2f(style.uvScale[0], style.uvScale[1])));

    for (int unit = 0; unit < int(style.textures.size()); ++unit) {
        const bool named = !style.textures[size_t(unit)].empty();
        TextureEntry& t = textureCache[textureKey(style, unit, index)];
        // A named texture is loaded once and shared. A generated one is made anew for each node,
        // even when the key exists, so repainting one node leaves the others alone; the entry then
        // holds the latest picture while its count covers all the nodes, and older pictures live
        // on in their nodes' states.
        if (!named || !t.texture) {
            t.uses = named ? 0 : t.uses;
            t.texture = named ? namedTexture(style.textures[size_t(unit)], unit) : patternTexture(style, unit);
        }
        ++t.uses;
        ss->setTextureMode(unit, GL_TEXTURE_1D, osg::StateAttribute::OFF);
        ss->setTextureMode(unit, GL_TEXTURE_3D, osg::StateAttribute::OFF);
        // With OVERRIDE a file named by the style beats the texture a model's geometry carries on
        // this unit; a generated pattern gives way to it.
        ss->setTextureAttributeAndModes(unit, t.texture.get(),
                                        named ? osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE
                                              : osg::StateAttribute::ON);
    }
    return node.get();
}

Itinerary::StyleImplementation* buildItineraryStyleInColours(const ItineraryStyle& style, int index) {
    Itinerary::StyleImplementation* node = buildItineraryStyle(style, index);
    // The cache may return a node built earlier with other colours or another pattern; if all four
    // fields agree there is nothing to repaint.
    if (!node || (node->patternColourA == style.patternColourA && node->patternColourB == style.patternColourB &&
                  node->pattern == style.pattern && node->patternWhite == style.patternWhite))
        return node;
    // The fields must be set before the loop, since patternImage reads them from the node. The
    // node is shared, so lines already using this style change too.
    node->patternColourA = style.patternColourA;
    node->patternColourB = style.patternColourB;
    node->pattern = style.pattern;
    node->patternWhite = style.patternWhite;
    // The node's own textures take the new picture in place: the lines drawn
    // with it hold them too (their states are shallow copies of the node's).
    osg::StateSet* ss = node->getStateSet();
    for (int unit = 0; unit < int(node->textures.size()) && ss; ++unit) {
        // The normal pixel does not depend on the colours, and textures read from files keep their
        // picture.
        if (unit == 2 || !node->textures[size_t(unit)].empty()) continue;
        auto* t = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(unsigned(unit), osg::StateAttribute::TEXTURE));
        if (t) t->setImage(patternImage(*node).get());
    }
    return node;
}

// Gives back the one use that the build took of the model, the program and each unit's texture.
// False means a null node or a style that is not cached, and no count is changed.
bool releaseItineraryStyle(Itinerary::StyleImplementation* node) {
    if (!node) return false;
    const ItineraryStyle& style = *node;
    if (styleCache.find(style) == styleCache.end()) return false;
    const std::string modelKey = styleModelKey(style);
    dropUse(modelCache, modelKey);
    const auto built = builtWith.find(node);
    const BuiltWith with = built == builtWith.end() ? BuiltWith{} : built->second;
    // The recorded mode is used, not the current global: had that changed since the build, the key
    // would miss and the use would never be dropped.
    dropUse(programCache, std::make_pair(with.instancing, shaderTable(style)));
    const int index = with.index;
    for (int unit = 0; unit < int(style.textures.size()); ++unit) {
        dropUse(textureCache, textureKey(style, unit, index));
    }
    return true;
}

}  // namespace KST
