// The terrain's own shader functions, composed by the engine's VirtualProgram:
//   "oe_terrain_vertex"        vertex, model space, order 0: passes the tile
//                              coordinates on as `vec4 oe_layer_tilec`
//                              (x from the west, y from the south, 0..1)
//   "oe_terrain_getElevation"  vertex library: `float oe_terrain_getElevation()`,
//                              the vertex's height above the ellipsoid in metres
//                              before any vertical scale
//   "oe_terrain_imagery"       fragment colouring, order 0: the ground colour,
//                              then every image layer by index (generated for
//                              the bound layers, see terrain_imagery.cpp)
//   "oe_terrain_view", "oe_terrain_lighting"  (with lighting on) view-space
//                              normal, then diffuse and ambient light of light 0
#include "geo/terrain_internal.h"

#include <osg/BlendFunc>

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

const char* const kTerrainView = R"(#version 330 compatibility
vec3 vp_Normal;
out vec3 oe_terrain_normal;
void oe_terrain_view(inout vec4 vertex)
{
    oe_terrain_normal = gl_NormalMatrix * vp_Normal;
}
)";

const char* const kTerrainLighting = R"(#version 330 compatibility
in vec3 oe_terrain_normal;
void oe_terrain_lighting(inout vec4 color)
{
    vec3 n = normalize(gl_FrontFacing ? oe_terrain_normal : -oe_terrain_normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz);
    float diffuse = max(dot(n, l), 0.0);
    vec3 light = gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb
               + gl_LightSource[0].ambient.rgb * gl_FrontMaterial.ambient.rgb
               + gl_LightSource[0].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * diffuse;
    color.rgb *= clamp(light, 0.0, 1.0);
}
)";

}  // namespace

std::string imageryShaderSource(const std::vector<LayerBinding>& layers) {
    std::string s = "#version 330 compatibility\nin vec4 oe_layer_tilec;\nuniform vec4 oe_terrain_color;\n";
    const std::string n = std::to_string(layers.size());
    int filters = 0;
    for (const LayerBinding& b : layers) filters += b.filterCount;
    if (!layers.empty()) s += "uniform float oe_layer_opacity[" + n + "];\nuniform float oe_layer_visible[" + n + "];\n";
    if (filters) s += "uniform vec3 oe_layer_filter[" + std::to_string(filters) + "];\n";
    for (const LayerBinding& b : layers)
        if (b.unit >= 0) s += "uniform sampler2D " + b.sampler + ";\nuniform mat4 " + b.matrix + ";\n";
    s += "void oe_terrain_imagery(inout vec4 color)\n{\n    color = oe_terrain_color;\n    vec4 t;\n";
    for (const LayerBinding& b : layers) {
        if (b.unit < 0) continue;
        const std::string i = std::to_string(b.index);
        s += "    t = texture(" + b.sampler + ", (" + b.matrix + " * oe_layer_tilec).xy);\n";
        for (int k = 0; k < b.filterCount; ++k)
            s += "    t.rgb = clamp(t.rgb + oe_layer_filter[" + std::to_string(b.filterBase + k) + "], 0.0, 1.0);\n";
        s += "    color.rgb = mix(color.rgb, t.rgb, t.a * oe_layer_opacity[" + i + "] * oe_layer_visible[" + i + "]);\n";
    }
    return s + "}\n";
}

void installTerrainShaders(QuadtreeTerrainEngine& engine, const TileImagery& imagery) {
    osg::StateSet* ss = engine.getOrCreateStateSet();
    VirtualProgram* vp = VirtualProgram::getOrCreate(ss);
    vp->setFunction("oe_terrain_vertex", kTerrainVertex, ShaderComp::LOCATION_VERTEX_MODEL, 0.0f);
    vp->setShader("oe_terrain_getElevation", kTerrainElevation, osg::Shader::VERTEX);
    vp->setFunction("oe_terrain_imagery", imageryShaderSource(imagery.layers), ShaderComp::LOCATION_FRAGMENT_COLORING,
                    0.0f);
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
    if (o.enableBlending().get()) {
        ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    } else {
        ss->removeAttribute(osg::StateAttribute::BLENDFUNC);
        ss->removeMode(GL_BLEND);
    }
}

}  // namespace geo
