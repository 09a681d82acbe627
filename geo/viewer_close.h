// viewer_close.h: closing a viewer so that its database pager's loading
// threads always wake and end. Every owner of a viewer (the globe, the views
// of the dialogs and tools, the tests' fixtures) closes it with closeViewer
// before letting go of it.
#pragma once

#include <osg/ref_ptr>

namespace osgDB {
class DatabasePager;
}
namespace osgViewer {
class ViewerBase;
}

namespace geo {

// Shuts a viewer down before it is released: its rendering threads stopped,
// then the database pager of each of its scenes stopped and cleared (see
// stopDatabasePager). `owner` names the viewer in the report of a close that
// takes long and in viewerClosing().
void closeViewer(osgViewer::ViewerBase& viewer, const char* owner);
// closeViewer, then the reference dropped (the viewer goes with its last one).
template <class V>
void closeViewer(osg::ref_ptr<V>& viewer, const char* owner) {
    if (!viewer.valid()) return;
    closeViewer(*viewer, owner);
    viewer = nullptr;
}
// Stops a database pager so that every loading thread wakes and ends: no new
// request is taken, the threads are told to finish and their queues are woken
// until each has left, then every request, tile to compile and tile to merge
// is let go. The pager's own cancel wakes each queue once, which a loading
// thread taking the last request can undo before a sleeping thread sees it.
void stopDatabasePager(osgDB::DatabasePager* pager, const char* owner);
// The owner passed to the closeViewer or stopDatabasePager running now, or
// null: what a watchdog names when a close does not end.
const char* viewerClosing();

}  // namespace geo
