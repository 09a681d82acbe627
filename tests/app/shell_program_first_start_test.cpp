// A first start (an empty shader cache of the driver's, in this process of
// its own: the driver loads once per process), through the program's own
// start-up: the driver's loading thread draws the Milky Way's and the sky
// pass's programs once in the states the view draws them in, and the view's
// first draws of them then find what the software renderer compiled there,
// where another program's first draw (the water's) compiles.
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
#include <thread>

#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "shell_program_fixture.h"

namespace {

using kst_program_test::ShellProgram;

double threadCpuMs() {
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

// Times the first draw of every drawable under a node.
void timeFirstDraws(osg::Node* node, std::vector<osg::ref_ptr<FirstDrawTime>>& times) {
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

double longest(const std::vector<osg::ref_ptr<FirstDrawTime>>& times) {
    double ms = -1;
    for (const auto& t : times) ms = std::max(ms, t->ms);
    return ms;
}

class ShellProgramFirstStart : public ShellProgram {
protected:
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
    // The start screen chooses "Open last project" once the view's scene has
    // been drawn in the context made ahead. Between the scene's making and
    // that frame the drawables are timed, once the driver's loading thread
    // has drawn what it was given (a loaded machine may not have ended that
    // before the view's first frame, which then compiles them as before).
    void installed() override {
        sceneDrawn() = false;
        hideClouds() = shellServices.hideClouds;
        shellServices.hideClouds = [] {
            if (hideClouds()) hideClouds()();
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (KST::drawnWithTheDriver() < 2 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            KST::Earth* earth = KST::theEarth;
            if (!earth) return;
            timeFirstDraws(earth->milkyWay.get(), milkyWay());
            timeFirstDraws(earth->atmosphereNode.get(), skyPass());
            timeFirstDraws(earth->ocean.get(), water());
            sceneDrawn() = true;
        };
        shellDialogs.startStartScreen = [](StartScreenHandshake* h) {
            std::thread([h] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
                while (h->showButtons.load() != 1 ||
                       (KST::scenesDrawnAhead() == 0 && std::chrono::steady_clock::now() < end)) {
                    if (h->textChanged.load() == 1) h->textChanged = 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                h->choice = kStartLastProject;
            }).detach();
        };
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
    static std::vector<osg::ref_ptr<FirstDrawTime>>& water() {
        static std::vector<osg::ref_ptr<FirstDrawTime>> t;
        return t;
    }
    std::filesystem::path cache_;
};

// The driver's loading thread draws the two programs given to it; the
// view's first draws of the Milky Way and of the sky pass take a small part
// of the processor time of the water's, which compiles there (old: the
// three compiled alike, the Milky Way and the sky pass about 0.2 s each
// against the water's 0.3 s on a quiet machine).
TEST_F(ShellProgramFirstStart, TheSkysFirstDrawsFindWhatTheDriversThreadCompiled) {
    ASSERT_TRUE(turnUntil([] { return sceneDrawn() && KST::scenesDrawnAhead() > 0; }))
        << "the scene was not drawn ahead";
    EXPECT_EQ(KST::drawnWithTheDriver(), 2u);
    const double waterMs = longest(water()), milkyWayMs = longest(milkyWay()), skyPassMs = longest(skyPass());
    ASSERT_GT(waterMs, 0.0) << "the water was not drawn";
    ASSERT_GE(milkyWayMs, 0.0) << "the Milky Way was not drawn";
    ASSERT_GE(skyPassMs, 0.0) << "the sky pass was not drawn";
    EXPECT_LT(milkyWayMs, waterMs / 8) << "the Milky Way's first draw compiled: " << milkyWayMs << " ms against the water's "
                                      << waterMs;
    EXPECT_LT(skyPassMs, waterMs / 8) << "the sky pass's first draw compiled: " << skyPassMs << " ms against the water's "
                                    << waterMs;
}

}  // namespace
