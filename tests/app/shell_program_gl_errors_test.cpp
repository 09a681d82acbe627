// The running program's GL calls raise no error: GL's own debug output
// (KHR_debug, which Mesa gives every context once it is switched on) is
// switched on as soon as the program has made its context, before its first
// frame, and every error message it reports is counted while the program
// starts, draws its 3D view and renders frames at new sizes through the
// export's frame render (each size makes the post-processing targets anew).
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osg/GLExtensions>
#include <osg/GraphicsContext>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/scene.h"

#include "tests/app/shell_program_fixture.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/wiring/shell_wiring.h"
#include "export/export_run.h"

#ifndef GL_DEBUG_OUTPUT
#define GL_DEBUG_OUTPUT 0x92E0
#endif
#ifndef GL_DEBUG_OUTPUT_SYNCHRONOUS
#define GL_DEBUG_OUTPUT_SYNCHRONOUS 0x8242
#endif
#ifndef GL_DEBUG_TYPE_ERROR
#define GL_DEBUG_TYPE_ERROR 0x824C
#endif

namespace {

// What GL's debug output reported, from any thread that draws.
struct GlReports {
    std::atomic<bool> listening{false};
    std::atomic<int> errors{0};
    std::mutex lock;
    std::vector<std::string> firstErrors;   // the first few, to say which call
};
GlReports reports;

void GL_APIENTRY countReport(GLenum, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    ++reports.errors;
    std::lock_guard<std::mutex> hold(reports.lock);
    if (reports.firstErrors.size() < 8) reports.firstErrors.emplace_back(message, length > 0 ? size_t(length) : 0);
}

using DebugCallback = void(GL_APIENTRY*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
using DebugMessageCallback = void(GL_APIENTRY*)(DebugCallback, const void*);

// Debug output on, synchronous (the report comes inside the refused call),
// into countReport: on the program's context, made current here once the
// program has made it, so the first frame's compile and its pre-render passes
// are heard too (debug output is the context's state and stays on).
bool listenToGl(osg::GraphicsContext* gc) {
    auto setCallback = reinterpret_cast<DebugMessageCallback>(osg::getGLExtensionFuncPtr("glDebugMessageCallback"));
    if (!gc || !setCallback) return false;
    const bool wasCurrent = gc->isCurrent();
    if (!wasCurrent && !gc->makeCurrent()) return false;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    setCallback(countReport, nullptr);
    if (!wasCurrent) gc->releaseContext();
    return true;
}

int (*programInitGraphics)() = nullptr;

class ProgramGlErrors : public kst_program_test::ShellProgram {
protected:
    // The program's own graphics set-up, then the listener on its main camera.
    static int initGraphicsListening() {
        const int kind = programInitGraphics();
        if (KST::theEarth && KST::theEarth->mainView)
            reports.listening = listenToGl(KST::theEarth->mainView->getCamera()->getGraphicsContext());
        return kind;
    }
    void installed() override {
        reports.errors = 0;
        reports.listening = false;
        reports.firstErrors.clear();
        programInitGraphics = shellServices.initGraphics;
        ASSERT_NE(programInitGraphics, nullptr);
        shellServices.initGraphics = initGraphicsListening;
    }
};

// Frame sizes the export renders at: each new size makes the pass targets anew.
constexpr int kFrameSizes[][2] = {{480, 270}, {720, 576}, {640, 360}};

TEST_F(ProgramGlErrors, StartUpViewAndFramesAtNewSizesRaiseNone) {
    ASSERT_TRUE(turnUntil([] { return previewFramesDrawn() >= 1; })) << "the 3D view drew no frame";
    ASSERT_TRUE(reports.listening) << "GL's debug output could not be switched on";
    const int afterStart = reports.errors.load();
    for (const auto& size : kFrameSizes) {
        beginOffscreenRender(size[0], size[1]);
        std::vector<uint8_t> bgr(size_t(size[0]) * size[1] * 3);
        EXPECT_EQ(KST::renderFrameWithCamera(bgr.data(), size[0], size[1], 0, 0, true), 1);
        endOffscreenRender();
    }
    settle(200);
    std::printf("GL errors: %d at start-up and the first frames, %d in all\n", afterStart, reports.errors.load());
    for (const std::string& m : reports.firstErrors) std::printf("  %s\n", m.c_str());
    EXPECT_EQ(afterStart, 0) << "GL refused calls of the start-up or the 3D view's frames";
    EXPECT_EQ(reports.errors.load(), 0) << "GL refused calls of the frames at new sizes";
}

}  // namespace
