// A first start whose choice comes once the view's scene has been drawn
// ahead: the driver's threads have drawn the water's, the globe's disc's,
// the Milky Way's and the sky pass's programs in the states the view draws
// them in, and the view's first draws find what the software renderer
// compiled there.
#include "shell_program_first_start.h"

namespace {

using kst_first_start_test::ShellProgramFirstStart;

// Old: the water's first draw compiled, about 0.3 s on a quiet machine, and
// the disc's, about 40 ms; before that, the Milky Way and the sky pass about
// 0.2 s each.
TEST_F(ShellProgramFirstStart, TheFirstFramesDrawsFindWhatTheDriversThreadCompiled) {
    ASSERT_TRUE(turnUntil([] { return sceneDrawn() && KST::scenesDrawnAhead() > 0; }))
        << "the scene was not drawn ahead";
    EXPECT_EQ(KST::drawnWithTheDriver(), 4u);
    expectFirstDrawsFoundCompiled(4);
}

}  // namespace
