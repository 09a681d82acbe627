// A first start whose choice comes once the view's scene has been drawn
// ahead: the driver's threads have drawn the water's, the globe's disc's,
// the Milky Way's, the sky pass's and the ground's programs in the states the
// view draws them in, and the view's first draws find what the software renderer
// compiled there.
#include "shell_program_first_start.h"

namespace {

using kst_first_start_test::ShellProgramFirstStart;

// Old: the ground's first draw compiled, 0.3-0.4 s in a sanitizer build;
// before that the water's, about 0.3 s on a quiet machine, and the disc's,
// about 40 ms, and before them the Milky Way and the sky pass about 0.2 s
// each.
TEST_F(ShellProgramFirstStart, TheFirstFramesDrawsFindWhatTheDriversThreadCompiled) {
    ASSERT_TRUE(turnUntil([] { return sceneDrawn() && KST::scenesDrawnAhead() > 0; }))
        << "the scene was not drawn ahead";
    ASSERT_TRUE(turnUntil(firstDrawsMade)) << "the view's frames did not draw:" << firstDrawsMissing();
    EXPECT_EQ(KST::drawnWithTheDriver(), 5u);
    EXPECT_EQ(expectFirstDrawsFoundCompiled(), 5u) << "not every program was drawn ahead";
}

}  // namespace
