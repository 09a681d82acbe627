// The running program's GL calls raise no error: GL's own debug output
// (KHR_debug, which Mesa gives every context once it is switched on) is
// switched on as soon as the program has made its context, before its first
// frame, and every error message it reports is counted while the program
// starts, draws its 3D view and renders frames at new sizes through the
// export's frame render (each size makes the post-processing targets anew).
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osg/GraphicsContext>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/scene.h"
#include "tests/support/gl_error_reports.h"

#include "tests/app/shell_program_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/wiring/shell_wiring.h"
#include "export/export_run.h"

namespace {

using kst_test::glReports;
using kst_test::listenToGl;

int (*programInitGraphics)() = nullptr;

class ProgramGlErrors : public kst_program_test::ShellProgram {
protected:
    // The program's own graphics set-up, then the listener on its main camera.
    static int initGraphicsListening() {
        const int kind = programInitGraphics();
        if (KST::theEarth && KST::theEarth->mainView)
            glReports().listening = listenToGl(KST::theEarth->mainView->getCamera()->getGraphicsContext());
        return kind;
    }
    void installed() override {
        glReports().reset();
        programInitGraphics = shellServices.initGraphics;
        ASSERT_NE(programInitGraphics, nullptr);
        shellServices.initGraphics = initGraphicsListening;
    }
};

// Frame sizes the export renders at: each new size makes the pass targets anew.
constexpr int kFrameSizes[][2] = {{480, 270}, {720, 576}, {640, 360}};

TEST_F(ProgramGlErrors, StartUpViewAndFramesAtNewSizesRaiseNone) {
    kst_test::GlReports& reports = glReports();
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
    std::printf("%s", reports.firstErrorsText().c_str());
    EXPECT_EQ(afterStart, 0) << "GL refused calls of the start-up or the 3D view's frames";
    EXPECT_EQ(reports.errors.load(), 0) << "GL refused calls of the frames at new sizes";
}

}  // namespace
