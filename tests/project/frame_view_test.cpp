// The view a frame renders: the editor's own frames follow the Camera tab, a
// request overrides it while it lives, and requests nest.
#include <gtest/gtest.h>

#include "project/frame_view.h"
#include "project/project.h"

namespace {

TEST(FrameView, EditorFramesFollowTheCameraTab) {
    // Covers the tabs on both sides of the Camera tab and a negative one. With no request alive,
    // frameView() must agree with editorFrameView().
    const struct { int16_t tab; FrameView view; } cases[] = {
        {0, FrameView::Editor}, {1, FrameView::Editor}, {2, FrameView::Editor},
        {kTabCamera, FrameView::CameraTrack}, {4, FrameView::Editor}, {-1, FrameView::Editor},
    };
    for (const auto& c : cases) {
        projectHeader.sidePanelTab = c.tab;
        EXPECT_EQ(editorFrameView(), c.view) << c.tab;
        EXPECT_EQ(frameView(), c.view) << c.tab;
        EXPECT_EQ(frameShowsCameraTrack(), c.view == FrameView::CameraTrack) << c.tab;
    }
    // There is no fixture to reset the global header, so the tab is put back by hand.
    projectHeader.sidePanelTab = 0;
}

TEST(FrameView, RequestsOverrideTheTabAndNest) {
    projectHeader.sidePanelTab = 0;
    {
        // A request lasts as long as its object, so it needs a name: an unnamed temporary would
        // end with its own statement.
        const FrameViewRequest outer(FrameView::CameraTrack);
        EXPECT_EQ(frameView(), FrameView::CameraTrack);
        EXPECT_EQ(projectHeader.sidePanelTab, 0) << "a request leaves the side panel alone";
        {
            const FrameViewRequest inner(FrameView::Editor);
            EXPECT_EQ(frameView(), FrameView::Editor);
        }
        EXPECT_EQ(frameView(), FrameView::CameraTrack);
        // Opening the tab under a living request changes nothing by itself; the newest request
        // decides, so Editor wins over both the tab and the outer CameraTrack.
        projectHeader.sidePanelTab = kTabCamera;
        const FrameViewRequest editor(FrameView::Editor);
        EXPECT_EQ(frameView(), FrameView::Editor) << "the request wins over the open Camera tab";
    }
    // Both requests ended at the brace above. CameraTrack now comes from the tab, which the next
    // step proves by closing it.
    EXPECT_EQ(frameView(), FrameView::CameraTrack) << "back to the editor's view: the Camera tab";
    projectHeader.sidePanelTab = 0;
    EXPECT_EQ(frameView(), FrameView::Editor);
}

}  // namespace
