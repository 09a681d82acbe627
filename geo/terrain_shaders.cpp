// The terrain's own shader functions, composed by the engine's VirtualProgram:
//   "oe_terrain_vertex"        vertex, model space, order 0: passes the tile
//                              coordinates on as `vec4 oe_layer_tilec`
//                              (x from the west, y from the south, 0..1)
//   "oe_terrain_getElevation"  vertex library: `float oe_terrain_getElevation()`,
//                              the vertex's height above the ellipsoid in metres
//                              before any vertical scale
//   "oe_terrain_imagery_vertex" vertex, model space, order 0.5: each drawn
//                              layer's texture coordinates (the tile matrix
//                              applied once per vertex, not per fragment)
//   "oe_terrain_imagery"       fragment colouring, order 0: the ground colour,
//                              then every drawn image layer by index (bound,
//                              visible and not fully transparent; generated
//                              again when that set changes)
//   "oe_terrain_view", "oe_terrain_lighting"  (with lighting on) diffuse and
//                              ambient light of light 0: the cosine towards the
//                              light per vertex, the side seen per fragment
#include "geo/terrain_internal.h"
#include "geo/terrain_program.h"

#include <osg/BlendFunc>
#include <osg/CullFace>

namespace geo {

namespace {

const char* const kTerrainVertex = R"(#version 330 compatibility
out vec4 oe_layer_tilec;
void oe_terrain_vertex(inout vec4 vertex)
{
    oe_layer_tilec = vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
}
)";

const char* const kTerrainElevation = R"(#version 330 compatibility
float oe_terrain_getElevation()
{
    return gl_MultiTexCoord0.z;
}
)";

// Lighting is worked out per vertex: the light's colours once (flat), the
// cosine towards the light per vertex, interpolated; the fragment only picks
// the side it sees and clamps.
const char* const kTerrainView = R"(#version 330 compatibility
vec3 vp_Normal;
flat out vec3 oe_terrain_ambient;
flat out vec3 oe_terrain_diffuse;
out float oe_terrain_lambert;
void oe_terrain_view(inout vec4 vertex)
{
    vec3 n = normalize(gl_NormalMatrix * vp_Normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz);
    oe_terrain_lambert = dot(n, l);
    oe_terrain_ambient = gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb
                       + gl_LightSource[0].ambient.rgb * gl_FrontMaterial.ambient.rgb;
    oe_terrain_diffuse = gl_LightSource[0].diffuse.rgb * gl_FrontMaterial.diffuse.rgb;
}
)";

const char* const kTerrainLighting = R"(#version 330 compatibility
flat in vec3 oe_terrain_ambient;
flat in vec3 oe_terrain_diffuse;
in float oe_terrain_lambert;
void oe_terrain_lighting(inout vec4 color)
{
    float diffuse = max(gl_FrontFacing ? oe_terrain_lambert : -oe_terrain_lambert, 0.0);
    color.rgb *= clamp(oe_terrain_ambient + oe_terrain_diffuse * diffuse, 0.0, 1.0);
}
)";

}  // namespace

std::vector<bool> drawnLayers(const std::vector<LayerBinding>& layers) {
    std::vector<bool> drawn;
    for (const LayerBinding& b : layers)
        drawn.push_back(b.unit >= 0 && b.layer->getVisible() && b.layer->getOpacity() > 0.0f);
    return drawn;
}

std::string imageryVertexSource(const std::vector<LayerBinding>& layers, const std::vector<bool>& drawn) {
    std::string s = "#version 330 compatibility\n", body;
    for (size_t k = 0; k < layers.size(); ++k) {
        if (!drawn[k]) continue;
        const LayerBinding& b = layers[k];
        const std::string uv = "oe_layer_uv" + std::to_string(b.index);
        s += "uniform mat4 " + b.matrix + ";\nout vec2 " + uv + ";\n";
        body += "    " + uv + " = (" + b.matrix + " * tilec).xy;\n";
    }
    return s + "void oe_terrain_imagery_vertex(inout vec4 vertex)\n{\n    vec4 tilec = vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);\n" +
           body + "}\n";
}

std::string imageryShaderSource(const std::vector<LayerBinding>& layers, const std::vector<bool>& drawn) {
    std::string s = "#version 330 compatibility\nuniform vec4 oe_terrain_color;\n";
    const std::string n = std::to_string(layers.size());
    int filters = 0;
    for (const LayerBinding& b : layers) filters += b.filterCount;
    if (!layers.empty()) s += "uniform float oe_layer_opacity[" + n + "];\nuniform float oe_layer_visible[" + n + "];\n";
    if (filters) s += "uniform vec3 oe_layer_filter[" + std::to_string(filters) + "];\n";
    for (size_t k = 0; k < layers.size(); ++k)
        if (drawn[k])
            s += "uniform sampler2D " + layers[k].sampler + ";\nin vec2 oe_layer_uv" + std::to_string(layers[k].index) +
                 ";\n";
    s += "void oe_terrain_imagery(inout vec4 color)\n{\n    color = oe_terrain_color;\n    vec4 t;\n";
    for (size_t k = 0; k < layers.size(); ++k) {
        if (!drawn[k]) continue;
        const LayerBinding& b = layers[k];
        const std::string i = std::to_string(b.index);
        s += "    t = texture(" + b.sampler + ", oe_layer_uv" + i + ");\n";
        for (int f = 0; f < b.filterCount; ++f)
            s += "    t.rgb = clamp(t.rgb + oe_layer_filter[" + std::to_string(b.filterBase + f) + "], 0.0, 1.0);\n";
        s += "    color.rgb = mix(color.rgb, t.rgb, t.a * oe_layer_opacity[" + i + "] * oe_layer_visible[" + i + "]);\n";
    }
    return s + "}\n";
}

namespace {

void setImageryFunctions(VirtualProgram& vp, const std::vector<LayerBinding>& layers, const std::vector<bool>& drawn) {
    vp.setFunction("oe_terrain_imagery_vertex", imageryVertexSource(layers, drawn), ShaderComp::LOCATION_VERTEX_MODEL,
                   0.5f);
    vp.setFunction("oe_terrain_imagery", imageryShaderSource(layers, drawn), ShaderComp::LOCATION_FRAGMENT_COLORING,
                   0.0f);
}

}  // namespace

void installImageryFunctions(QuadtreeTerrainEngine& engine, TileImagery& imagery) {
    imagery.drawn = drawnLayers(imagery.layers);
    setImageryFunctions(*VirtualProgram::getOrCreate(engine.getOrCreateStateSet()), imagery.layers, imagery.drawn);
}

std::vector<ProgramShaderText> terrainProgramTexts(const QuadtreeTerrainEngine& engine,
                                                   const std::vector<osg::ref_ptr<ImageLayer>>& layers,
                                                   const std::vector<const VirtualProgram*>& above,
                                                   const std::set<std::string>& defines) {
    const VirtualProgram* own = VirtualProgram::get(engine.getStateSet());
    if (!own) return {};
    // Each layer bound: its own unit, or one of the pool's (which has more
    // than a map's layers).
    std::vector<LayerBinding> bindings = layerBindings(layers);
    for (LayerBinding& b : bindings) b.unit = b.layer->isShared() ? std::max(b.layer->shareImageUnit(), 0) : 0;
    osg::ref_ptr<VirtualProgram> imagery = new VirtualProgram(*own);
    setImageryFunctions(*imagery, bindings, drawnLayers(bindings));
    std::vector<const VirtualProgram*> chain = above;
    chain.push_back(imagery.get());
    const osg::ref_ptr<osg::Program> program = VirtualProgram::programFor(chain);
    std::vector<ProgramShaderText> texts;
    for (unsigned i = 0; program && i < program->getNumShaders(); ++i)
        if (const osg::Shader* s = program->getShader(i))
            texts.push_back({s->getType(), withImportedDefines(s->getShaderSource(), defines)});
    return texts;
}

std::string withImportedDefines(const std::string& text, const std::set<std::string>& defines) {
    // The names of every "#pragma import_defines(a, b)" line.
    std::set<std::string> imported;
    for (size_t at = text.find("#pragma"); at != std::string::npos; at = text.find("#pragma", at + 1)) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t open = line.find('('), close = line.rfind(')');
        if (line.find("import_defines") == std::string::npos || open == std::string::npos || close < open) continue;
        std::string name;
        for (size_t i = open + 1; i <= close; ++i) {
            const char c = line[i];
            if (c == ',' || c == ')' || c == ' ' || c == '\t') {
                if (!name.empty()) imported.insert(name);
                name.clear();
            } else {
                name += c;
            }
        }
    }
    std::string defineLines;
    for (const std::string& name : defines)
        if (imported.count(name)) defineLines += "#define " + name + "\n";
    if (defineLines.empty()) return text;
    std::string source = text, version;
    for (size_t line = 0; line < source.size();) {
        const size_t start = source.find_first_not_of(" \t", line);
        const size_t end = start == std::string::npos ? std::string::npos : source.find_first_of("\n\r", start);
        if (end == std::string::npos) break;
        if (end - start >= 8 && source.compare(start, 8, "#version") == 0) {
            version = source.substr(start, end - start + 1);
            source.insert(start, "// following version spec has been automatically reassigned to start of source list: ");
            break;
        }
        line = end + 1;
    }
    return version + defineLines + source;
}

void installTerrainShaders(QuadtreeTerrainEngine& engine, TileImagery& imagery) {
    osg::StateSet* ss = engine.getOrCreateStateSet();
    VirtualProgram* vp = VirtualProgram::getOrCreate(ss);
    vp->setFunction("oe_terrain_vertex", kTerrainVertex, ShaderComp::LOCATION_VERTEX_MODEL, 0.0f);
    vp->setShader("oe_terrain_getElevation", kTerrainElevation, osg::Shader::VERTEX);
    installImageryFunctions(engine, imagery);
    const TerrainOptions& o = engine.getOptions();
    if (o.enableLighting().get()) {
        vp->setFunction("oe_terrain_view", kTerrainView, ShaderComp::LOCATION_VERTEX_VIEW, 0.0f);
        vp->setFunction("oe_terrain_lighting", kTerrainLighting, ShaderComp::LOCATION_FRAGMENT_LIGHTING, 0.0f);
    } else {
        vp->removeShader("oe_terrain_view");
        vp->removeShader("oe_terrain_lighting");
    }
    float rgba[4] = {1, 1, 1, 1};
    parseTerrainColor(o.color().get(), rgba);
    ss->addUniform(new osg::Uniform("oe_terrain_color", osg::Vec4f(rgba[0], rgba[1], rgba[2], rgba[3])));
    // The ground's alpha is the ground colour's (the layers mix colour only):
    // an opaque ground blended would give the same pixels at the cost of
    // reading every one back, so only a see-through ground blends, and only
    // with blending enabled. The ground switches blending off itself, and an
    // opaque one the alpha test too (its alpha is 1, so the test passes
    // everywhere): a scene that turns both on above the map node for its
    // see-through objects would otherwise have every ground pixel tested
    // and read back.
    if (o.enableBlending().get() && rgba[3] < 1.0f) {
        ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
        ss->removeMode(GL_ALPHA_TEST);
    } else {
        ss->removeAttribute(osg::StateAttribute::BLENDFUNC);
        ss->setMode(GL_BLEND, osg::StateAttribute::OFF);
        if (rgba[3] >= 1.0f)
            ss->setMode(GL_ALPHA_TEST, osg::StateAttribute::OFF);
        else
            ss->removeMode(GL_ALPHA_TEST);
    }
    // An opaque ground culls its back faces: every tile and skirt faces away
    // from the ground beneath it, so from above the ground each back face
    // lies behind a front face, the ground's far side and far slopes hide
    // behind its near ones. In a multisampled target the software renderer
    // shades every block of them it rasterizes, even where each sample fails
    // the depth test. A see-through ground shows them.
    if (rgba[3] >= 1.0f) {
        ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    } else {
        ss->removeAttribute(osg::StateAttribute::CULLFACE);
        ss->removeMode(GL_CULL_FACE);
    }
}

}  // namespace geo
