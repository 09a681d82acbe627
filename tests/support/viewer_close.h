// Closing a test's viewer the way the program closes its own: rendering
// threads and database pager stopped before the viewer goes (geo::closeViewer).
#pragma once

#include <osgViewer/ViewerBase>

#include "geo/viewer_close.h"

namespace kst_test {

// Closes a viewer when the scope ends, however it ends (an ASSERT's return
// included). Declared after the viewer, it runs before the viewer's destructor.
class ViewerCloseGuard {
public:
    ViewerCloseGuard(osgViewer::ViewerBase& viewer, const char* owner) : viewer_(viewer), owner_(owner) {}
    ~ViewerCloseGuard() { geo::closeViewer(viewer_, owner_); }
    ViewerCloseGuard(const ViewerCloseGuard&) = delete;
    ViewerCloseGuard& operator=(const ViewerCloseGuard&) = delete;

private:
    osgViewer::ViewerBase& viewer_;
    const char* owner_;
};

}  // namespace kst_test
