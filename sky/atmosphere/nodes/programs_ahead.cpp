// The programs a first frame draws, each drawn once ahead. The software
// renderer compiles a program at its first draw for the states it is drawn
// in (the target's formats and samples, depth, blending, alpha test, clip
// planes, each sampler's texture kind, format and filtering, the vertex
// arrays' formats), and keeps what it compiled in its shader cache under
// those; a context of its own drawing the same texts in the same states makes
// the same entries, which the view's first frame then reads instead of
// compiling again (a fifth to a half of a second each). The states are those
// of the passes that draw them: the main camera's (a four-sample RGBA target
// with depth) and the water's camera's (one colour target of 16-bit floats
// with alpha over a depth buffer), both blending over their targets with the alpha test
// the scene's root leaves on. Where one differs from the frame's, the frame
// compiles as before. The textures are small ones of the same kinds: a size
// is no part of what is compiled, only whether each side is a power of two.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "geo/geo.h"
#include "geo/terrain_program.h"
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/terrain_functions.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/nodes/programs_ahead.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {

namespace {

constexpr int kTargetSize = 16;

// What a pass draws into.
enum class PassTarget {
    Main,    // the main camera's: four samples of RGBA, a depth texture of as many
    Water,   // the water's camera's: its colour in 16-bit floats with alpha, a depth buffer
};

// A texture's kind as the renderer compiles for it: target, formats,
// filtering and wrapping, and its texels along each side (a power of two or
// not, as the texture the frame binds).
struct TextureKind {
    GLenum target;
    GLint internalFormat;
    GLenum format, type;
    GLint filter;   // minifying and magnifying
    GLint wrapS, wrapT, wrapR;
    int side;
    // With a mipmap filter (magnifying linearly), every level down to 1 x 1.
    bool mipmapped() const { return filter == GL_LINEAR_MIPMAP_LINEAR; }
};

// A pass's target, the states its drawables inherit, and the vertex array
// they draw from; everything deleted again at the end.
class PassAhead {
public:
    explicit PassAhead(PassTarget target) {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenTextures(2, targets_);
        if (target == PassTarget::Main) {
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets_[0]);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA, kTargetSize, kTargetSize, GL_FALSE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets_[1]);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_DEPTH_COMPONENT, kTargetSize, kTargetSize,
                                    GL_FALSE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, targets_[0], 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D_MULTISAMPLE, targets_[1], 0);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, kTargetSize, kTargetSize);
        } else {
            // The water's one target as the ocean camera has it, the colour
            // with its alpha (the driver makes a draw's fragment code for its
            // targets' formats and count).
            glBindTexture(GL_TEXTURE_2D, targets_[0]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, kTargetSize, kTargetSize, 0, GL_RGBA, GL_FLOAT, nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets_[0], 0);
            glBindTexture(GL_TEXTURE_2D, 0);
            glGenRenderbuffers(1, &depthBuffer_);
            glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTargetSize, kTargetSize);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
            const GLenum colour[] = {GL_COLOR_ATTACHMENT0};
            glDrawBuffers(1, colour);
        }
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, kTargetSize, kTargetSize);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        const float corners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        glGenBuffers(1, &vertices_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    }
    ~PassAhead() {
        glFinish();
        glUseProgram(0);
        for (GLuint p : programs_) glDeleteProgram(p);
        for (GLuint s : shaders_) glDeleteShader(s);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &vertices_);
        if (!arrays_.empty()) glDeleteBuffers(GLsizei(arrays_.size()), arrays_.data());
        for (int unit = 0; unit < int(textures_.size()); ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_3D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        if (!textures_.empty()) glDeleteTextures(GLsizei(textures_.size()), textures_.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(2, targets_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        glDisable(GL_CLIP_PLANE0);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDepthRange(0.0, 1.0);
        glBlendFunc(GL_ONE, GL_ZERO);
        glAlphaFunc(GL_ALWAYS, 0.0f);
    }
    bool complete() const { return complete_; }
    // The program of these texts, in use; 0 when it does not link.
    GLuint use(const std::string& vertex, const std::string& fragment) {
        return use({{GL_VERTEX_SHADER, &vertex}, {GL_FRAGMENT_SHADER, &fragment}});
    }
    // The program of these shaders, attached in this order, in use; 0 when
    // it does not link.
    GLuint use(const std::vector<std::pair<GLenum, const std::string*>>& stages) {
        const GLuint program = glCreateProgram();
        programs_.push_back(program);
        for (const auto& [type, text] : stages) {
            const GLuint shader = glCreateShader(type);
            shaders_.push_back(shader);
            const char* source = text->c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) return 0;
        glUseProgram(program);
        return program;
    }
    // The normals (3 floats) or the first texture coordinates (`size`) of
    // the corners, in a buffer of their own as a geometry's arrays are, where
    // the fixed-function stages read them.
    void addArray(GLenum array, GLint size = 2) {
        const float zeros[4 * 3] = {};
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        arrays_.push_back(buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof zeros, zeros, GL_STATIC_DRAW);
        glEnableClientState(array);
        if (array == GL_NORMAL_ARRAY)
            glNormalPointer(GL_FLOAT, 0, nullptr);
        else
            glTexCoordPointer(size, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    }
    // A texture of this kind on the next unit, read through `sampler`.
    void bindTexture(GLuint program, const char* sampler, const TextureKind& kind) {
        const int unit = newTextureOnNextUnit(kind.target);
        const std::vector<float> zeros(size_t(4) * kind.side * kind.side * kind.side, 0.0f);
        if (kind.target == GL_TEXTURE_3D)
            glTexImage3D(kind.target, 0, kind.internalFormat, kind.side, kind.side, kind.side, 0, kind.format,
                         kind.type, zeros.data());
        else
            for (int level = 0, side = kind.side; level == 0 || (kind.mipmapped() && side >= 1); ++level, side /= 2)
                glTexImage2D(kind.target, level, kind.internalFormat, side, side, 0, kind.format, kind.type,
                             zeros.data());
        setFilters(kind.target, kind.filter, kind.mipmapped() ? GL_LINEAR : kind.filter, kind.wrapS, kind.wrapT,
                   kind.wrapR);
        glUniform1i(glGetUniformLocation(program, sampler), unit);
        glActiveTexture(GL_TEXTURE0);
    }
    // The blocks of a four-level BC1 picture (8 x 4 and its halvings) on the next unit.
    void bindBlocks(GLuint program, const char* sampler) {
        const int unit = newTextureOnNextUnit(GL_TEXTURE_2D);
        const std::vector<unsigned char> blocks(2 * 8, 0);
        int w = 8, h = 4;
        for (int level = 0;; ++level) {
            const int bytes = ((w + 3) / 4) * ((h + 3) / 4) * 8;
            glCompressedTexImage2D(GL_TEXTURE_2D, level, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, w, h, 0, bytes, blocks.data());
            if (w == 1 && h == 1) break;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        setFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP, GL_CLAMP, GL_REPEAT);
        glUniform1i(glGetUniformLocation(program, sampler), unit);
        glActiveTexture(GL_TEXTURE0);
    }

private:
    // A new texture bound to `target` on the next unit, which it returns.
    int newTextureOnNextUnit(GLenum target) {
        const int unit = int(textures_.size());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        textures_.push_back(texture);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(target, texture);
        return unit;
    }
    static void setFilters(GLenum target, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, GLint wrapR) {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    }
    GLuint targets_[2] = {0, 0};
    GLuint depthBuffer_ = 0;
    GLuint framebuffer_ = 0;
    GLuint vertices_ = 0;
    bool complete_ = false;
    std::vector<GLuint> programs_, shaders_, textures_, arrays_;
};

// The water's texts, read through the scene graph's shader reader on the
// thread that gives the draws, before the driver's thread starts. Never
// destroyed: the driver's thread, joined only after the program's statics
// have gone, may still be drawing with them at exit.
OceanProgramTexts& waterTextsAhead() {
    static auto* texts = new OceanProgramTexts;
    return *texts;
}

// Whether each draw has drawn its programs.
std::atomic<bool> programsDrawn[int(ProgramAhead::Count)];

void markDrawn(ProgramAhead program) { programsDrawn[int(program)].store(true, std::memory_order_release); }

// The ground's program, made on the UI thread while the start screen waits,
// and where it stands; never destroyed, as the water's texts. The shaders
// are written once, before `state` says they are made, and never again.
enum class GroundAhead { Pending, Made, Skipped };
struct GroundTextsAhead {
    std::vector<geo::ProgramShaderText> shaders;
    std::atomic<GroundAhead> state{GroundAhead::Pending};
    std::atomic<bool (*)()> wanted{nullptr};
};
GroundTextsAhead& groundTextsAhead() {
    static auto* texts = new GroundTextsAhead;
    return *texts;
}

bool groundTextsResolved() { return groundTextsAhead().state.load(std::memory_order_acquire) != GroundAhead::Pending; }

// Made, and still for the project the first frame shows.
bool groundTextsWanted() {
    const GroundTextsAhead& texts = groundTextsAhead();
    if (texts.state.load(std::memory_order_acquire) != GroundAhead::Made) return false;
    bool (*wanted)() = texts.wanted.load(std::memory_order_acquire);
    return !wanted || wanted();
}

// The tiles' draw hook: the first tile a frame draws waits for the ground's
// draw made ahead, if one has begun for the project shown, and lets no other
// begin; after that it costs a load.
void awaitGroundDrawAhead() {
    static std::atomic<bool> awaited{false};
    if (awaited.load(std::memory_order_acquire)) return;
    if (groundTextsWanted()) awaitLateDrawsBegunWithTheDriver();
    awaited.store(true, std::memory_order_release);
}

// The ground's program on the tiles in the main camera's target, while the
// project it was made for is still the one the first frame shows: blended as
// the scene's root leaves it, without the alpha test (the ground's own), their
// back faces culled, depth tested and written, positions, normals and texture
// coordinates (3 floats: the height rides in the third) in buffers; every
// image layer's tile and land mask a trilinear RGBA picture with all its
// levels, clamped, the water's resolved colour a picture of 16-bit floats
// whose sides are no powers of two, clamped to its border.
void drawGroundProgramOnce() {
    if (!groundTextsWanted()) return;
    const std::vector<geo::ProgramShaderText>& shaders = groundTextsAhead().shaders;
    PassAhead pass(PassTarget::Main);
    if (!pass.complete()) return;
    std::vector<std::pair<GLenum, const std::string*>> stages;
    for (const geo::ProgramShaderText& shader : shaders)
        stages.emplace_back(shader.type == osg::Shader::VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, &shader.text);
    const GLuint program = pass.use(stages);
    if (!program) return;
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_CULL_FACE);
    pass.addArray(GL_NORMAL_ARRAY);
    pass.addArray(GL_TEXTURE_COORD_ARRAY, 3);
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) continue;
        if (std::string(name) == "oceanTexture")
            pass.bindTexture(program, name,
                             {GL_TEXTURE_2D, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR, GL_CLAMP_TO_BORDER,
                              GL_CLAMP_TO_BORDER, GL_REPEAT, 3});
        else
            pass.bindTexture(program, name,
                             {GL_TEXTURE_2D, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR_MIPMAP_LINEAR,
                              GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT, 4});
    }
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    markDrawn(ProgramAhead::Ground);
}

// At the far depth behind what is drawn, without writing it; the panorama
// clamped, trilinear, in BC1 blocks with all its levels.
void drawMilkyWayProgramOnce() {
    PassAhead pass(PassTarget::Main);
    if (!pass.complete()) return;
    const GLuint program = pass.use(milkyWayVertexShaderText(), milkyWayFragmentShaderText());
    if (!program) return;
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDepthRange(1.0, 1.0);
    pass.bindBlocks(program, "panorama");
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    markDrawn(ProgramAhead::MilkyWay);
}

// The sphere the sky camera draws into depth alone before the Milky Way
// (the globe's disc), with no program: the driver makes the fixed-function
// stages' own for its states (no lighting, no texture, no colour written,
// depth tested and written, back faces culled, positions, normals and first
// texture coordinates in buffers of their own, as a shape drawable's).
void drawGlobeDiscDepthOnce() {
    PassAhead pass(PassTarget::Main);
    if (!pass.complete()) return;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    pass.addArray(GL_NORMAL_ARRAY);
    pass.addArray(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    markDrawn(ProgramAhead::GlobeDisc);
}

// One triangle on the far plane, depth written, over the transmittance and
// inscatter tables (floats, linear); the program reads no glare image, and
// the ocean's unit holds no multisample image before the water binds one.
void drawSkyPassProgramOnce() {
    PassAhead pass(PassTarget::Main);
    if (!pass.complete()) return;
    const ShaderTexts texts = buildShaderTexts(skyPassProgramSource(), false, "");
    const GLuint program = pass.use(texts.vertex, texts.fragment);
    if (!program) return;
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    pass.bindTexture(program, "transmittanceSampler",
                     {GL_TEXTURE_2D, GL_RGB32F, GL_RGB, GL_FLOAT, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                      GL_REPEAT, 4});
    pass.bindTexture(program, "inscatterSampler",
                     {GL_TEXTURE_3D, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_LINEAR, GL_CLAMP, GL_CLAMP, GL_CLAMP, 4});
    glUniform1i(glGetUniformLocation(program, "oceanSampler"), 9);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    markDrawn(ProgramAhead::SkyPass);
}

// The water of a frame of the whole globe, clipped by its vertices, depth
// tested and written, over its tables in 16-bit floats (linear, clamped;
// the slope variance's sides not a power of two) and the 1 x 1 inland
// distances a water without its land mask reads.
// False when the pass or the program could not be made.
bool drawWaterTextsOnce(const OceanProgramTexts& texts) {
    PassAhead pass(PassTarget::Water);
    if (!pass.complete()) return false;
    const GLuint program = pass.use(texts.vertex, texts.fragment);
    if (!program) return false;
    glEnable(GL_CLIP_PLANE0);
    const TextureKind table{GL_TEXTURE_2D,    GL_RGB16F,        GL_RGB,   GL_FLOAT, GL_LINEAR,
                            GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT, 4};
    for (const char* sampler : {"skyIrradianceSampler", "transmittanceSampler", "seaLevelInscatterSampler"})
        pass.bindTexture(program, sampler, table);
    pass.bindTexture(program, "slopeVarianceSampler",
                     {GL_TEXTURE_3D, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                      GL_CLAMP_TO_EDGE, 3});
    pass.bindTexture(program, "inlandSampler",
                     {GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE,
                      GL_REPEAT, 1});
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    return true;
}

// The water's program and its twin for the cells away from the limb.
void drawWaterProgramOnce() {
    const OceanProgramTexts& texts = waterTextsAhead();
    if (!drawWaterTextsOnce(texts)) return;
    if (!drawWaterTextsOnce({withSkyAtVertices(texts.vertex), withSkyAtVertices(texts.fragment)})) return;
    markDrawn(ProgramAhead::Water);
}

}  // namespace

void compileSkyProgramsAhead() {
    waterTextsAhead() = wholeGlobeWaterTexts();
    geo::setTileDrawHook(awaitGroundDrawAhead);
    compileAheadWithTheDriver(drawWaterProgramOnce);
    compileAheadWithTheDriver(drawGlobeDiscDepthOnce);
    compileAheadWithTheDriver(drawMilkyWayProgramOnce);
    compileAheadWithTheDriver(drawSkyPassProgramOnce);
    compileAheadWithTheDriver(drawGroundProgramOnce, groundTextsResolved, DrawAheadWait::AtItsDraw);
}

void compileGroundProgramAhead(const Earth& earth, const std::vector<osg::ref_ptr<geo::ImageLayer>>& layers,
                               bool haze, bool layerLights, bool (*wanted)()) {
    GroundTextsAhead& texts = groundTextsAhead();
    if (texts.state.load() != GroundAhead::Pending) return;
    const geo::QuadtreeTerrainEngine* engine = earth.mapNode.valid() ? earth.mapNode->getTerrainEngine() : nullptr;
    const geo::VirtualProgram* mapNode = earth.mapNode.valid() ? geo::VirtualProgram::get(earth.mapNode->getStateSet()) : nullptr;
    texts.wanted.store(wanted, std::memory_order_release);
    if (engine && mapNode && (!wanted || wanted())) {
        // The map node's functions with the project's haze and lights; the
        // main camera's ground composites the water (the first frame draws
        // the whole globe with its sea, no tile of which lies clear of the
        // horizon band's reach).
        osg::ref_ptr<geo::VirtualProgram> functions = new geo::VirtualProgram(*mapNode);
        setTerrainVariantFunctions(*functions, haze, layerLights);
        texts.shaders = geo::terrainProgramTexts(*engine, layers, {functions.get()}, {kOceanCompositeDefine});
    }
    texts.state.store(texts.shaders.empty() ? GroundAhead::Skipped : GroundAhead::Made, std::memory_order_release);
    tellDrawAheadReady();
}

bool groundProgramMadeAhead() { return groundTextsAhead().state.load(std::memory_order_acquire) == GroundAhead::Made; }

bool drawnAhead(ProgramAhead program) {
    return int(program) < int(ProgramAhead::Count) && programsDrawn[int(program)].load(std::memory_order_acquire);
}

}  // namespace KST
