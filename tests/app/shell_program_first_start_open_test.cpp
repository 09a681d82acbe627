// A first start whose choice opens a project ("Open existing project", its
// file chooser then cancelled, so the default project opens), known as soon
// as the start screen starts: the new project's ground is neither made nor
// drawn ahead, as it is no project the choice was known to show.
#include "shell_program_first_start.h"

namespace {

using kst_first_start_test::ChoiceComes;

class ShellProgramFirstStartOpening : public kst_first_start_test::ShellProgramFirstStart {
protected:
    ShellProgramFirstStartOpening() : ShellProgramFirstStart(ChoiceComes::WithTheFirstText, kStartOpenProject) {}
};

// Old: the ground's program was made on the UI thread while the start screen
// waited and drawn on the driver's thread whatever the choice.
TEST_F(ShellProgramFirstStartOpening, NothingIsMadeOrDrawnAheadForTheNewProjectsGround) {
    ASSERT_TRUE(turnUntil(firstDrawsMade)) << "the view's frames did not draw:" << firstDrawsMissing();
    EXPECT_FALSE(KST::groundProgramMadeAhead());
    EXPECT_FALSE(KST::drawnAhead(KST::ProgramAhead::Ground));
}

}  // namespace
