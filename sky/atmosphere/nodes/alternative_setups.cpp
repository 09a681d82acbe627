// Alternative sky and water set-ups of the atmosphere family: a wave-ocean
// pass into the atmosphere's colour target, the per-layer uniforms of a
// scattering precomputation, the uniforms of a single-scattering sky model
// and a sky-dome sphere. The running globe uses the precomputed sky pass and
// none of these; they share its record, texts and program builder.
#include <cmath>
#include <cstdint>

#include <osg/Camera>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/GLExtensions>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/State>
#include <osg/Texture1D>
#include <osg/Texture2D>
#include <osg/Uniform>

#include "globe/earth.h"
#include "sky/atmosphere/atmosphere.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

namespace KST {

namespace {

// The outer radius is 1.025 times the inner one. The single-scattering uniforms use both, and the
// dome's sphere has the outer one.
constexpr float kOuterRadiusM = 6537590.5f;
constexpr float kInnerRadiusM = 6378137.0f;
constexpr double kPi = 3.14159265358979323846;

// The common front part of the ocean's and the dome's program text. GLSL wants names declared
// before use, so a pass appends its own source after this.
std::string atmosphereLibrary() {
    return std::string(atmosphereHeadSource) + atmosphereModelSource + atmosphereScatteringSource;
}

// The installed wave shader's lines, each followed by a newline ("" when unreadable).
std::string waveShaderLines() {
    // A last line without a newline gets one too: "a\nb" becomes "a\nb\n". Empty text skips the
    // loop.
    const std::string text = readShaderSource(getGfxFolder() + "ocean/oceanShader.glsl");
    std::string lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines += text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

// The model's uniforms with the record's radii (kilometres, as the record).
void addRecordUniforms(osg::StateSet* ss) {
    // The radii go in after the model's uniforms, because addUniform replaces one of the same name
    // and the record's values have to stand.
    AtmosphereParameters p;
    initAtmosphereParameters(p);
    addAtmosphereModelUniforms(ss);
    ss->addUniform(new osg::Uniform("Rg", p.Rg));
    ss->addUniform(new osg::Uniform("Rt", p.Rt));
    ss->addUniform(new osg::Uniform("RL", p.RL));
}

}  // namespace

// ---- The wave ocean ------------------------------------------------------------------------

OceanDrawable::OceanDrawable() {
    // Without a display list drawImplementation runs at each draw instead of being recorded once.
    setUseDisplayList(false);
    setCullingActive(false);
    // The strip has no vertex positions to measure, so a huge box stands in for its extent; the
    // unit box of computeBoundingBox lies within it.
    setInitialBound(osg::BoundingBox(-1e9, -1e9, -1e9, 1e9, 1e9, 1e9));
}

OceanDrawable::OceanDrawable(const OceanDrawable& other, const osg::CopyOp& op)
    : osg::Drawable(other, op), width(other.width), height(other.height) {}

osg::BoundingBox OceanDrawable::computeBoundingBox() const { return osg::BoundingBox(-1, -1, -1, 1, 1, 1); }

// Draws a strip without supplying any vertex array, so the vertex shader has to work out positions
// by itself. The two State calls switch off attribute arrays left enabled by an earlier drawable,
// which glDrawArrays would otherwise read. The depth test is on afterwards, whatever it was
// before.
void OceanDrawable::drawImplementation(osg::RenderInfo& renderInfo) const {
    osg::State& state = *renderInfo.getState();
    state.lazyDisablingOfVertexAttributes();
    state.applyDisablingOfVertexAttributes();
    glDisable(GL_DEPTH_TEST);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount());
    glEnable(GL_DEPTH_TEST);
}

// Column 0 rises geometrically over its documented ends, column 1 falls from its
// documented start by the square root of that ratio (deeper swell, longer
// waves); the signed columns are a fixed-seed draw in -1 .. 1.
const WaveTable& waveTable() {
    // Built on the first call and shared from then on, so calling this for each texel costs no
    // rebuild.
    static const WaveTable table = [] {
        WaveTable t{};
        // last / first is about 1383, whose square root is about 37.2, so column 1 falls from 55.5
        // to about 1.49 while column 0 rises from 0.00023 to 0.318.
        const double first = 0.00022982879, last = 0.31786442, top = 55.514885;
        uint32_t seed = 0x6b737421u;
        // A linear congruential generator that wraps modulo 2^32. The low 8 bits, the least random
        // ones, are dropped; the other 24 give a value from -1 up to just below 1, which a float
        // holds exactly.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        };
        for (int i = 0; i < kWaveCount; ++i) {
            // Runs from 0 at the first wave to 1 at the last, which needs at least two waves.
            const double f = double(i) / (kWaveCount - 1);
            t.columns[0][i] = float(first * std::pow(last / first, f));
            t.columns[1][i] = float(top * std::pow(last / first, -0.5 * f));
            // Each wave takes two draws in a row, so changing the order of these lines or adding a
            // draw changes the whole table.
            t.columns[2][i] = float(next());
            t.columns[3][i] = float(next());
        }
        return t;
    }();
    return table;
}

// Expects the colour target and the shared uniforms to be in `earth` already: whichever is missing
// is skipped without an error.
void createWaveOcean(Earth& earth) {
    osg::ref_ptr<osg::Image> waves = new osg::Image;
    waves->allocateImage(kWaveCount, 1, 1, GL_RGBA, GL_FLOAT);
    float* texel = reinterpret_cast<float*>(waves->data());
    // One texel per wave, with the table's four columns as its red, green, blue and alpha.
    for (int i = 0; i < kWaveCount; ++i)
        for (int c = 0; c < 4; ++c) texel[i * 4 + c] = waveTable().columns[c][i];
    osg::ref_ptr<osg::Texture1D> wavesTexture = new osg::Texture1D(waves.get());
    // Float storage keeps values outside 0 .. 1, such as the 55.5 in column 1 and the negative
    // draws.
    wavesTexture->setInternalFormat(GL_RGBA32F_ARB);
    wavesTexture->setSourceFormat(GL_RGBA);
    wavesTexture->setSourceType(GL_FLOAT);
    // Neighbouring texels are unrelated waves, so filtering between them would make up waves that
    // are not in the table.
    wavesTexture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    wavesTexture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    wavesTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    // Rescaling to a power of two would blend waves in the same way.
    wavesTexture->setResizeNonPowerOfTwoHint(false);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new OceanDrawable);
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    if (earth.atmosphereColorTarget.valid())
        camera->attach(osg::Camera::COLOR_BUFFER, earth.atmosphereColorTarget.get(), 0, 0, false, 0, 0);
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera->addChild(geode.get());
    group->addChild(camera.get());
    // Switched off at all three levels, because a cull at any parent would drop the drawable below
    // it.
    for (osg::Node* n : {static_cast<osg::Node*>(group.get()), static_cast<osg::Node*>(camera.get()),
                         static_cast<osg::Node*>(geode.get())})
        n->setCullingActive(false);
    earth.atmosphereCamera = camera;

    osg::StateSet* ss = group->getOrCreateStateSet();
    // Adds the very uniform objects `earth` holds, not copies, so a value set on them later counts
    // here too.
    for (osg::Uniform* u : {earth.cameraToWorldUniform.get(), earth.screenToCameraUniform.get(),
                            earth.worldCameraPosUniform.get(), earth.worldSunDirUniform.get(), earth.originUniform.get()})
        if (u) ss->addUniform(u);
    addRecordUniforms(ss);
    ss->addUniform(new osg::Uniform("transmittanceSampler", earth.transmittanceUnit));
    ss->addUniform(new osg::Uniform("inscatterSampler", earth.inscatterUnit));
    // The unit here and the number in wavesSampler must stay the same.
    ss->setTextureAttributeAndModes(9, wavesTexture.get(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("wavesSampler", 9));
    osg::ref_ptr<osg::Program> program;
    // When the wave shader cannot be read, the text consists of the library alone.
    buildShaderProgram(earth, program, atmosphereLibrary() + waveShaderLines(), false, false, "");
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    // Every fragment passes the depth comparison, whatever the buffer holds.
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS), osg::StateAttribute::ON);
    const struct {
        const char* name;
        float value;
    } floats[] = {{"radius", 6000000.0f}, {"zmin", 0.0f},       {"lambdaMin", 0.02f}, {"lambdaMax", 30.0f},
                  {"heightMax", 0.4f},    {"seaRoughness", 0.0f}, {"resolution", 8.0f}, {"time", 0.0f},
                  {"heightOffset", 0.0f}};
    for (const auto& f : floats) ss->addUniform(new osg::Uniform(f.name, f.value));
    // Given as a float, so the shader has to declare it as one; kWaveCount also sets the width of
    // the wave texture.
    ss->addUniform(new osg::Uniform("nbWaves", float(kWaveCount)));
    // Scales 8-bit colour to 0 .. 1 and then to a tenth: about 0.004, 0.016 and 0.047.
    ss->addUniform(new osg::Uniform("seaColor", osg::Vec3f(10.0f, 40.0f, 120.0f) / 255.0f * 0.1f));
    ss->addUniform(new osg::Uniform("offset", osg::Vec3f(0, 0, 0)));
    // Identity matrices here and zero vectors below are only starting values that fix each
    // uniform's name and type.
    for (const char* name : {"oldLtoo", "cameraToScreen", "cameraToOcean", "oceanToCamera", "oceanToWorld"})
        ss->addUniform(new osg::Uniform(name, osg::Matrixf()));
    for (const char* name : {"oceanCameraPos", "oceanSunDir"}) ss->addUniform(new osg::Uniform(name, osg::Vec3f()));
    ss->addUniform(new osg::Uniform("horizon1", osg::Vec3f()));
    ss->addUniform(new osg::Uniform("horizon2", osg::Vec3f()));
    ss->addUniform(new osg::Uniform("lods", osg::Vec4f()));
}

// ---- Precomputation layers, single-scattering sky, sky dome ---------------------------------

void setPrecomputeLayer(osg::Node* holder, int layer, float Rt, float Rg, int resR) {
    if (!holder) return;
    const AtmosphereLayer l = atmosphereLayer(layer, Rt, Rg, resR);
    osg::StateSet* ss = holder->getOrCreateStateSet();
    // Updates a uniform that is already there, so going through the layers reuses the same three
    // objects. The casts to float at the calls keep the type the same each time, as an OSG uniform
    // does not take a value of another type.
    auto set = [ss](const char* name, const auto& value) {
        if (osg::Uniform* u = ss->getUniform(name))
            u->set(value);
        else
            ss->addUniform(new osg::Uniform(name, value));
    };
    set("r", float(l.r));
    set("dhdH", osg::Vec4f(float(l.dhdH[0]), float(l.dhdH[1]), float(l.dhdH[2]), float(l.dhdH[3])));
    set("layer", layer);
}

// Hands back the state set it was given, or null for null, so calls can be chained.
osg::StateSet* setSkyScatteringUniforms(osg::StateSet* ss) {
    if (!ss) return nullptr;
    const float kr = 0.0025f, km = 0.0015f, eSun = 15.0f, scaleDepth = 0.25f, g = -0.95f;
    // Turns metres above the inner radius into a fraction of the shell: the shell is 159453.5 m
    // thick, so that height gives 1.
    const float scale = 1.0f / (kOuterRadiusM - kInnerRadiusM);
    // Rayleigh scattering grows with the inverse fourth power of the wavelength. For 0.650, 0.570
    // and 0.475 micrometres this gives about 5.6, 9.5 and 19.6, so blue scatters some 3.5 times as
    // strongly as red.
    auto inv4 = [](float w) { return 1.0f / (w * w * w * w); };
    ss->addUniform(new osg::Uniform("v3InvWavelength", osg::Vec3f(inv4(0.650f), inv4(0.570f), inv4(0.475f))));
    // Products and squares are worked out once here instead of in the shader, for example fKrESun
    // = 0.0025 * 15 = 0.0375 and g2 = 0.9025. Each is derived from the constants above, so change
    // those and not single entries.
    const struct {
        const char* name;
        float value;
    } floats[] = {{"fInnerRadius", kInnerRadiusM}, {"fInnerRadius2", kInnerRadiusM * kInnerRadiusM},
                  {"fOuterRadius", kOuterRadiusM}, {"fOuterRadius2", kOuterRadiusM * kOuterRadiusM},
                  {"fKrESun", kr * eSun},          {"fKmESun", km * eSun},
                  {"fKr4PI", kr * 4.0f * float(kPi)}, {"fKm4PI", km * 4.0f * float(kPi)},
                  {"fScale", scale},               {"fScaleDepth", scaleDepth},
                  {"fScaleOverScaleDepth", scale / scaleDepth}, {"g", g},
                  {"g2", g * g},                   {"fSamples", 2.0f}};
    for (const auto& f : floats) ss->addUniform(new osg::Uniform(f.name, f.value));
    // The same count as fSamples, as an integer; the two have to change together.
    ss->addUniform(new osg::Uniform("nSamples", 2));
    return ss;
}

// The returned transform is the identity, so the dome is centred on the origin until the caller
// sets a matrix and adds it to a scene.
osg::ref_ptr<osg::MatrixTransform> createSkyDome(Earth& earth) {
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    // Multiplies the sphere's default number of segments, which keeps its flat faces closer to the
    // true radius.
    hints->setDetailRatio(10.0f);
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), kOuterRadiusM), hints.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(sphere.get());
    geode->setDataVariance(osg::Object::STATIC);
    osg::ref_ptr<osg::MatrixTransform> dome = new osg::MatrixTransform;
    dome->addChild(geode.get());
    osg::StateSet* ss = geode->getOrCreateStateSet();
    // The sphere's front faces look outwards; culling them leaves the inner side, which a camera
    // inside the dome sees.
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Program> program;
    // Each directive takes a whole line in GLSL, so both end in a newline before any further text.
    buildShaderProgram(earth, program, atmosphereLibrary() + skyPassSource, false, true,
                       "#version 150\n#extension GL_ARB_texture_multisample : enable\n");
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    addRecordUniforms(ss);
    // The units are fixed here, while createWaveOcean takes its own from `earth`; the textures
    // must be bound to these same numbers when the dome is drawn.
    const struct {
        const char* name;
        int unit;
    } samplers[] = {{"transmittanceSampler", 0}, {"skyIrradianceSampler", 1}, {"inscatterSampler", 2},
                    {"glareSampler", 3}};
    for (const auto& s : samplers) ss->addUniform(new osg::Uniform(s.name, s.unit));
    return dome;
}

}  // namespace KST
