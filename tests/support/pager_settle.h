// Frames until the database pager of a render test has loaded and merged
// every terrain tile the view asks for, so later pictures differ only by what
// the test changes.
#pragma once

#include <osgDB/DatabasePager>
#include <osgViewer/Viewer>

namespace kst_test {

// Draws frames until `quietFrames` running frames find the pager idle (at most
// `maxFrames`); `beforeFrame` runs before each frame (a test clock, say).
template <class BeforeFrame>
void settlePager(osgViewer::Viewer& viewer, int maxFrames, int quietFrames, BeforeFrame beforeFrame) {
    int quiet = 0;
    for (int i = 0; i < maxFrames && quiet < quietFrames; ++i) {
        beforeFrame();
        viewer.frame();
        osgDB::DatabasePager* pager = viewer.getDatabasePager();
        quiet = pager && (pager->getRequestsInProgress() || pager->getFileRequestListSize() > 0) ? 0 : quiet + 1;
    }
}
inline void settlePager(osgViewer::Viewer& viewer, int maxFrames = 400, int quietFrames = 4) {
    settlePager(viewer, maxFrames, quietFrames, [] {});
}

}  // namespace kst_test
