// A first start (an empty shader cache of the driver's, in a test process of
// its own: the driver loads once per process), through the program's own
// start-up: the view's first draws of the programs the driver's loading
// threads draw ahead, timed against draws in their states that no cache
// holds.
#pragma once
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Drawable>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/globe_disc_depth.h"
#include "globe/scene.h"
#include "shell_program_fixture.h"
#include "sky/atmosphere/nodes/programs_ahead.h"

namespace kst_first_start_test {

using kst_program_test::ShellProgram;

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The processor time of a drawable's first draw, where the renderer compiles
// its program for the draw's states unless its cache holds them.
struct FirstDrawTime : osg::Drawable::DrawCallback {
    mutable double ms = -1;
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        const double start = threadCpuMs();
        drawable->drawImplementation(info);
        if (ms < 0) ms = threadCpuMs() - start;
    }
};

// The processor time of a draw in the states the last draw left, with a
// program of the current one's texts and a line no cache holds (its samplers
// on the same units, its other uniforms zero, which puts every vertex at the
// eye: nothing is drawn): a draw whose program the renderer compiles. The
// current program is left in use.
inline double uncachedDrawMs() {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (!current) return -1;
    GLuint stages[64] = {};
    GLsizei count = 0;
    glGetAttachedShaders(GLuint(current), GLsizei(std::size(stages)), &count, stages);
    const GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0, length = 0;
        glGetShaderiv(stages[i], GL_SHADER_TYPE, &type);
        glGetShaderiv(stages[i], GL_SHADER_SOURCE_LENGTH, &length);
        std::string text(size_t(std::max(length, 1)), '\0');
        glGetShaderSource(stages[i], length, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        text += "\n// drawn once by the first start's test " + std::to_string(getpid()) + "\n";
        const char* source = text.c_str();
        shaders.push_back(glCreateShader(GLenum(type)));
        glShaderSource(shaders.back(), 1, &source, nullptr);
        glCompileShader(shaders.back());
        glAttachShader(program, shaders.back());
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    double ms = -1;
    if (linked) {
        glUseProgram(program);
        GLint uniforms = 0;
        glGetProgramiv(GLuint(current), GL_ACTIVE_UNIFORMS, &uniforms);
        for (GLint i = 0; i < uniforms; ++i) {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(GLuint(current), GLuint(i), sizeof name, nullptr, &size, &type, name);
            if (type != GL_SAMPLER_2D && type != GL_SAMPLER_3D && type != GL_SAMPLER_2D_MULTISAMPLE) continue;
            GLint unit = 0;
            glGetUniformiv(GLuint(current), glGetUniformLocation(GLuint(current), name), &unit);
            glUniform1i(glGetUniformLocation(program, name), unit);
        }
        const double start = threadCpuMs();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ms = threadCpuMs() - start;
    }
    glUseProgram(GLuint(current));
    for (GLuint shader : shaders) glDeleteShader(shader);
    glDeleteProgram(program);
    return ms;
}

// The processor time of a draw in the states the last draw left with the
// fixed-function stages' fog on, as no draw of the view has it: a draw whose
// stages the renderer compiles (for a drawable without a program).
inline double uncachedFixedFunctionDrawMs() {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    const double start = threadCpuMs();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const double ms = threadCpuMs() - start;
    glFogi(GL_FOG_MODE, GL_EXP);
    glDisable(GL_FOG);
    return ms;
}

// The first draw's time, then that of a draw in its states that compiles.
struct FirstAndUncachedDrawTime : FirstDrawTime {
    explicit FirstAndUncachedDrawTime(double (*uncachedDraw)()) : uncachedDraw(uncachedDraw) {}
    double (*uncachedDraw)();
    mutable double uncachedMs = -1;
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        const bool first = ms < 0;
        FirstDrawTime::drawImplementation(info, drawable);
        if (first) uncachedMs = uncachedDraw();
    }
};

// Times the first draw of a geode's first drawable, and one that compiles, once.
inline void timeFirstAndUncachedDraw(osg::Node* node, osg::ref_ptr<FirstAndUncachedDrawTime>& time,
                                     double (*uncachedDraw)()) {
    osg::Geode* geode = node ? node->asGeode() : nullptr;
    if (time || !geode || geode->getNumDrawables() == 0) return;
    time = new FirstAndUncachedDrawTime(uncachedDraw);
    geode->getDrawable(0)->setDrawCallback(time.get());
}

// Times the first draw of every drawable under a node.
inline void timeFirstDraws(osg::Node* node, std::vector<osg::ref_ptr<FirstDrawTime>>& times) {
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        std::vector<osg::Drawable*> found;
        void apply(osg::Drawable& d) override { found.push_back(&d); }
    } finder;
    if (node) node->accept(finder);
    for (osg::Drawable* d : finder.found) {
        times.push_back(new FirstDrawTime);
        d->setDrawCallback(times.back().get());
    }
}

// Times the first draw of the ground's tiles under the terrain engine (the
// pager builds them as the view asks, so each cull marks those it meets), and
// after it a draw of the ground's program in its states that compiles.
class GroundFirstDraw : public osg::NodeCallback {
public:
    GroundFirstDraw() : time(new FirstAndUncachedDrawTime(uncachedDrawMs)) {}
    osg::ref_ptr<FirstAndUncachedDrawTime> time;
    // Whether the node's cull callbacks hold one.
    static bool on(osg::Node& node) {
        for (osg::Callback* c = node.getCullCallback(); c; c = c->getNestedCallback())
            if (dynamic_cast<GroundFirstDraw*>(c)) return true;
        return false;
    }
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        traverse(node, nv);
        if (time->ms >= 0) return;
        struct Marker : osg::NodeVisitor {
            explicit Marker(FirstAndUncachedDrawTime* t) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), t(t) {}
            FirstAndUncachedDrawTime* t;
            void apply(osg::Drawable& d) override {
                if (!d.getDrawCallback()) d.setDrawCallback(t);
            }
        } marker(time.get());
        node->accept(marker);
    }
};

inline double longest(const std::vector<osg::ref_ptr<FirstDrawTime>>& times) {
    double ms = -1;
    for (const auto& t : times) ms = std::max(ms, t->ms);
    return ms;
}

// When the start screen's choice comes: once the view's scene has been drawn
// ahead (the driver's draws ended first), as soon as its choices show, as a
// click given at once, or already with its first text, the earliest a
// choice can be known.
enum class ChoiceComes { AfterTheSceneAhead, AtOnce, WithTheFirstText };

// The start screen chooses "Open last project" (a fresh data folder has none,
// so the default project opens) unless told otherwise; the file chooser of
// "Open existing project" is cancelled.
class ShellProgramFirstStart : public ShellProgram {
protected:
    explicit ShellProgramFirstStart(ChoiceComes comes = ChoiceComes::AfterTheSceneAhead,
                                    int32_t choice = kStartLastProject) {
        choiceComes() = comes;
        startChoice() = choice;
    }
    void SetUp() override {
        cache_ = std::filesystem::temp_directory_path() / ("kst_first_start_cache_" + std::to_string(getpid()));
        std::filesystem::remove_all(cache_);
        std::filesystem::create_directories(cache_);
        setenv("MESA_SHADER_CACHE_DIR", cache_.c_str(), 1);
        unsetenv("MESA_SHADER_CACHE_DISABLE");
        unsetenv("MESA_GLSL_CACHE_DISABLE");
        ShellProgram::SetUp();
    }
    void TearDown() override {
        ShellProgram::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(cache_, ec);
    }
    // Between the scene's making and its first frame the drawables are
    // timed: drawn ahead, once the driver's threads have drawn what they were
    // given (a loaded machine may not have ended that before the view's first
    // frame, which then compiles them as before); chosen at once, when the
    // main window opens.
    void installed() override {
        sceneDrawn() = false;
        hideClouds() = shellServices.hideClouds;
        shellServices.hideClouds = [] {
            if (hideClouds()) hideClouds()();
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!chosenAtOnce() && KST::drawnWithTheDriver() < 5 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            KST::Earth* earth = KST::theEarth;
            if (!earth) return;
            timeFirstDraws(earth->milkyWay.get(), milkyWay());
            timeFirstDraws(earth->atmosphereNode.get(), skyPass());
            // The water's grid and the globe's disc: their first draws, then
            // ones that compile (the clouds are hidden again as the main
            // window opens, when these are timed already).
            const auto* ocean = dynamic_cast<const KST::Ocean*>(earth->ocean.get());
            timeFirstAndUncachedDraw(ocean ? ocean->oceanGeode.get() : nullptr, water(), uncachedDrawMs);
            const osg::Camera* disc = KST::globeDiscDepth(*earth);
            timeFirstAndUncachedDraw(disc && disc->getNumChildren() > 0 ? const_cast<osg::Node*>(disc->getChild(0))
                                                                         : nullptr,
                                     globeDisc(), uncachedFixedFunctionDrawMs);
            // The ground's tiles, as the view's frames build them, under the
            // terrain of the project's map (the scene drawn ahead has one of
            // its own, which the project's layers replace).
            osg::Node* terrain = earth->mapNode.valid() ? earth->mapNode->getTerrainEngine() : nullptr;
            if (terrain && !GroundFirstDraw::on(*terrain)) {
                ground() = new GroundFirstDraw;
                terrain->addCullCallback(ground().get());
            }
            sceneDrawn() = true;
        };
        shellDialogs.startStartScreen = [](StartScreenHandshake* h) {
            std::thread([h] {
                if (choiceComes() == ChoiceComes::WithTheFirstText) h->choice = startChoice();
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
                while (h->showButtons.load() != 1 ||
                       (!chosenAtOnce() && KST::scenesDrawnAhead() == 0 && std::chrono::steady_clock::now() < end)) {
                    if (h->textChanged.load() == 1) h->textChanged = 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                h->choice = startChoice();
            }).detach();
        };
        shellDialogs.pickProjectFile = [](char16_t*, int) { return 0; };
    }
    static bool chosenAtOnce() { return choiceComes() != ChoiceComes::AfterTheSceneAhead; }
    static ChoiceComes& choiceComes() {
        static ChoiceComes comes = ChoiceComes::AfterTheSceneAhead;
        return comes;
    }
    static int32_t& startChoice() {
        static int32_t choice = kStartLastProject;
        return choice;
    }
    static bool& sceneDrawn() {
        static bool drawn = false;
        return drawn;
    }
    static void (*&hideClouds())() {
        static void (*kept)() = nullptr;
        return kept;
    }
    static std::vector<osg::ref_ptr<FirstDrawTime>>& milkyWay() {
        static std::vector<osg::ref_ptr<FirstDrawTime>> t;
        return t;
    }
    static std::vector<osg::ref_ptr<FirstDrawTime>>& skyPass() {
        static std::vector<osg::ref_ptr<FirstDrawTime>> t;
        return t;
    }
    static osg::ref_ptr<FirstAndUncachedDrawTime>& water() {
        static osg::ref_ptr<FirstAndUncachedDrawTime> t;
        return t;
    }
    static osg::ref_ptr<FirstAndUncachedDrawTime>& globeDisc() {
        static osg::ref_ptr<FirstAndUncachedDrawTime> t;
        return t;
    }
    static osg::ref_ptr<GroundFirstDraw>& ground() {
        static osg::ref_ptr<GroundFirstDraw> t;
        return t;
    }
    // The first draws in the view of the programs the driver's threads drew
    // ahead (KST::drawnAhead) take a small part of the processor time of a
    // draw that no cache holds: right after the water's first draw in its
    // states, with its texts and a line more, after the ground's with the
    // ground's, and after the disc's with the fixed-function fog on. At most
    // a third: a draw found compiled measures up to a twentieth of one that
    // compiles on two busy cores here, and CI's loaded machine has measured
    // shares up to three times those of two busy cores here, while a draw
    // that compiles measures 0.8-1.3. The disc's share is wider: its first
    // draw also uploads the sphere's vertices, which a loaded machine makes a
    // third of the fog's compile (50 against 137 ms in a sanitizer build on
    // two busy cores), while one that compiles takes the whole compile and
    // the upload (1.1-1.2 times the fog's draw); the ground's first draw also
    // uploads its first tile's pictures, while one that compiles takes
    // 1.0-1.2 times the draw that compiles after it. Returns how many were
    // drawn ahead.
    static unsigned expectFirstDrawsFoundCompiled() {
        using KST::ProgramAhead;
        EXPECT_TRUE(water()) << "no water grid";
        EXPECT_TRUE(globeDisc()) << "no globe disc";
        EXPECT_TRUE(ground()) << "no ground";
        if (!water() || !globeDisc() || !ground()) return 0;
        const double programMs = water()->uncachedMs, fixedMs = globeDisc()->uncachedMs;
        const double groundMs = ground()->time->uncachedMs;
        EXPECT_GT(programMs, 0.0) << "the water was not drawn, or its texts did not link again";
        EXPECT_GT(fixedMs, 0.0) << "the globe's disc was not drawn";
        EXPECT_GT(groundMs, 0.0) << "the ground was not drawn, or its texts did not link again";
        const struct {
            const char* what;
            ProgramAhead drawn;
            double ms, compiledMs, share;
        } firstDraws[] = {
            {"ground", ProgramAhead::Ground, ground()->time->ms, groundMs, 1.0 / 3},
            {"water", ProgramAhead::Water, water()->ms, programMs, 1.0 / 3},
            {"globe's disc", ProgramAhead::GlobeDisc, globeDisc()->ms, fixedMs, 2.0 / 3},
            {"Milky Way", ProgramAhead::MilkyWay, longest(milkyWay()), programMs, 1.0 / 3},
            {"sky pass", ProgramAhead::SkyPass, longest(skyPass()), programMs, 1.0 / 3},
        };
        unsigned drawnAhead = 0;
        for (const auto& draw : firstDraws) {
            std::printf("first draw of the %s: %.1f ms against %.1f ms for a draw no cache holds (%s)\n", draw.what,
                        draw.ms, draw.compiledMs, KST::drawnAhead(draw.drawn) ? "drawn ahead" : "not drawn ahead");
            if (!KST::drawnAhead(draw.drawn)) continue;
            ++drawnAhead;
            EXPECT_GE(draw.ms, 0.0) << "the " << draw.what << " was not drawn";
            EXPECT_LT(draw.ms, draw.compiledMs * draw.share)
                << "the " << draw.what << "'s first draw compiled: " << draw.ms << " ms against " << draw.compiledMs
                << " ms for a draw no cache holds";
        }
        return drawnAhead;
    }
    // Whether the five have been drawn in the view.
    static bool firstDrawsMade() { return firstDrawsMissing().empty(); }
    // Those not drawn yet, by name.
    static std::string firstDrawsMissing() {
        const struct {
            const char* what;
            bool drawn;
        } draws[] = {
            {" water", water() && water()->uncachedMs > 0},
            {" disc", globeDisc() && globeDisc()->uncachedMs > 0},
            {" Milky Way", longest(milkyWay()) >= 0},
            {" sky pass", longest(skyPass()) >= 0},
            {" ground", ground() && ground()->time->uncachedMs > 0},
        };
        std::string missing;
        for (const auto& d : draws)
            if (!d.drawn) missing += d.what;
        return missing;
    }
    std::filesystem::path cache_;
};

}  // namespace kst_first_start_test
