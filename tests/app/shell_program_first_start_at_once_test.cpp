// A first start whose choice comes as soon as the start screen's choices
// show, as a click given at once: the view's first frame comes while the
// driver's threads may still compile what they were given, waits for the
// draws they have begun and finds those compiled, where it compiled the same
// programs again beside them.
#include "shell_program_first_start.h"

namespace {

class ShellProgramFirstStartAtOnce : public kst_first_start_test::ShellProgramFirstStart {
protected:
    ShellProgramFirstStartAtOnce() : ShellProgramFirstStart(kst_first_start_test::ChoiceComes::AtOnce) {}
};

// The draws begun before the frame (all five where the cores allow) have
// ended when the frame draws what they compiled; those not begun are left to
// the frame. Old: the water's first draw
// compiled beside the driver's thread, 390-540 ms against 450-530 ms for a
// draw no cache holds.
TEST_F(ShellProgramFirstStartAtOnce, TheFirstFrameWaitsForTheDrawsBegunAndFindsThemCompiled) {
    ASSERT_TRUE(turnUntil(firstDrawsMade)) << "the view's frames did not draw:" << firstDrawsMissing();
    EXPECT_GE(KST::drawnWithTheDriver(), 1u) << "no draw had begun before the first frame";
    expectFirstDrawsFoundCompiled();
}

}  // namespace
