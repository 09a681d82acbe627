// The Milky Way's and the sky pass's programs drawn once ahead. The software
// renderer compiles a program at its first draw for the states it is drawn
// in (the target's formats and samples, depth, blending, alpha test, each
// sampler's texture kind, format and filtering), and keeps what it compiled
// in its shader cache under those; a context of its own drawing the same
// texts in the same states makes the same entries, which the view's first
// frame then reads instead of compiling again (about a fifth of a second
// each). The states are those of the main camera's pass: a four-sample
// RGBA target with depth, blending over it with the alpha test the scene's
// root leaves on. Where one differs from the frame's, the frame compiles as
// before. The textures are small ones of the same kinds: a size is no part
// of what is compiled, only whether each side is a power of two.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "globe/gl_visual.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/nodes/programs_ahead.h"

namespace KST {

namespace {

constexpr int kTargetSize = 16;

// The main camera's pass: its target, the states its drawables inherit, and
// the vertex array they draw from; everything deleted again at the end.
class MainPassAhead {
public:
    MainPassAhead() {
        glGenTextures(2, targets_);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets_[0]);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA, kTargetSize, kTargetSize, GL_FALSE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets_[1]);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_DEPTH_COMPONENT, kTargetSize, kTargetSize, GL_FALSE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, targets_[0], 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D_MULTISAMPLE, targets_[1], 0);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, kTargetSize, kTargetSize);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kTargetSize, kTargetSize);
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
    ~MainPassAhead() {
        glFinish();
        glUseProgram(0);
        for (GLuint p : programs_) glDeleteProgram(p);
        for (GLuint s : shaders_) glDeleteShader(s);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &vertices_);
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
        const GLuint program = glCreateProgram();
        programs_.push_back(program);
        for (const auto& [type, text] : {std::make_pair(GLenum(GL_VERTEX_SHADER), &vertex),
                                         std::make_pair(GLenum(GL_FRAGMENT_SHADER), &fragment)}) {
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
    // A texture of this kind on the next unit, read through `sampler`.
    void bindTexture(GLuint program, const char* sampler, GLenum target, GLint internalFormat, GLenum format,
                     GLenum type, GLint minFilter, GLint magFilter, GLint wrap, GLint wrapR = GL_REPEAT) {
        const int unit = newTextureOnNextUnit(target);
        const std::vector<float> zeros(4 * 4 * 4 * 4, 0.0f);
        if (target == GL_TEXTURE_3D)
            glTexImage3D(target, 0, internalFormat, 4, 4, 4, 0, format, type, zeros.data());
        else
            glTexImage2D(target, 0, internalFormat, 4, 4, 0, format, type, zeros.data());
        setFilters(target, minFilter, magFilter, wrap, wrapR);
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
        setFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP, GL_REPEAT);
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
    static void setFilters(GLenum target, GLint minFilter, GLint magFilter, GLint wrap, GLint wrapR) {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    }
    GLuint targets_[2] = {0, 0};
    GLuint framebuffer_ = 0;
    GLuint vertices_ = 0;
    bool complete_ = false;
    std::vector<GLuint> programs_, shaders_, textures_;
};

}  // namespace

// At the far depth behind what is drawn, without writing it; the panorama
// clamped, trilinear, in BC1 blocks with all its levels.
void drawMilkyWayProgramOnce() {
    MainPassAhead pass;
    if (!pass.complete()) return;
    const GLuint program = pass.use(milkyWayVertexShaderText(), milkyWayFragmentShaderText());
    if (!program) return;
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDepthRange(1.0, 1.0);
    pass.bindBlocks(program, "panorama");
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// One triangle on the far plane, depth written, over the transmittance and
// inscatter tables (floats, linear) and the black glare image; the ocean's
// unit holds no multisample image before the water binds one.
void drawSkyPassProgramOnce() {
    MainPassAhead pass;
    if (!pass.complete()) return;
    const ShaderTexts texts = buildShaderTexts(skyPassProgramSource(), false, "");
    const GLuint program = pass.use(texts.vertex, texts.fragment);
    if (!program) return;
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    pass.bindTexture(program, "transmittanceSampler", GL_TEXTURE_2D, GL_RGB32F, GL_RGB, GL_FLOAT, GL_LINEAR,
                     GL_LINEAR, GL_CLAMP_TO_EDGE);
    pass.bindTexture(program, "inscatterSampler", GL_TEXTURE_3D, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_LINEAR, GL_LINEAR,
                     GL_CLAMP, GL_CLAMP);
    pass.bindTexture(program, "glareSampler", GL_TEXTURE_2D, GL_RGB32F, GL_RGB, GL_FLOAT, GL_NEAREST, GL_NEAREST,
                     GL_CLAMP);
    glUniform1i(glGetUniformLocation(program, "oceanSampler"), 9);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void compileSkyProgramsAhead() {
    compileAheadWithTheDriver(drawMilkyWayProgramOnce);
    compileAheadWithTheDriver(drawSkyPassProgramOnce);
}

}  // namespace KST
