// The realtime preview dialog's frame road in the program: the scene posed
// for a field and drawn into the 3D view, the OpenGL context handed to the
// playback thread and taken back, whole route lines after a playback, the
// flags the route lines and the export run read while it is open.
#include <cstdint>

#include <osg/GraphicsContext>
#include <osgViewer/View>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/realtime_preview.h"
#include "export/export_run.h"
#include "export/frame_composition.h"
#include "globe/earth.h"
#include "maps/routeline/route_frame_state.h"

namespace {

int32_t previewOpen = 0;      // 1 while the dialog is open
int32_t framePreparing = 0;   // 1 while a field is being posed

// The route lines of a field draw as the finished animation shows them, and
// every field is posed as the camera track sees it, as a movie's frame is: the
// camera flies the track (the close puts the editor's view back). Both hold for
// the field alone: the editor's frames after the dialog draw the route ahead of
// the time again. The route markers go off at the first field and stay off
// until the close, so that the editor's picture kept under the dialog, taken
// before it, still shows them.
bool markersHidden = false;   // the route markers, hidden from the dialog's first field to its close
void renderField(int32_t fieldIndex, int32_t flag) {
    if (!markersHidden) {
        callService(shellServices.setRouteMarkersShown, 0);
        markersHidden = true;
    }
    const uint8_t keptRoutes = routeFrameState.realtimePreviewActive;
    routeFrameState.realtimePreviewActive = uint8_t(previewOpen != 0);
    const CameraViewRenderingHeld cameraView;
    renderFrameAt(fieldIndex, flag);
    routeFrameState.realtimePreviewActive = keptRoutes;
}

// The 3D view's context: taken by the calling thread's frames (1) or released
// (0). Each frame makes the context current on its thread and releases it at
// its end. The software GL driver takes the window's size anew only at the
// first making current or drawing after a buffer swap: made current here with
// no frame after it, the context would settle on the playback's view size, and
// the editor's first frame after the dialog, its view sized back, would go into
// a back buffer of the playback's size, shown shifted under a band of the
// playback's last picture (the next frame would be right, but the editor asks
// for none). So a thread that takes the context leaves that to its frames.
void setContextCurrent(int32_t current) {
    KST::Earth* earth = KST::theEarth;
    if (current || !earth || !earth->mainView) return;
    osg::GraphicsContext* gc = earth->mainView->getCamera()->getGraphicsContext();
    if (gc && gc->valid()) gc->releaseContext();
}

// As the dialog closes, before the editor under it is painted again: the editor gets its own
// camera, then its route lines (made for the camera's place and range) and the current route's
// markers back, so that its first picture (the zoom field, the mini-map's marker, the frame
// drawn as the dialog goes) shows the editor's view and not the playback's last one.
void editorViewBack() {
    markersHidden = false;
    restoreViewCamera(false);
    redrawOtherRouteLines();
    callService(shellServices.highlightRoute, currentRoute());
}

}  // namespace

void fillRealtimePreviewWiring() {
    realtimePreviewHooks.renderPreviewField = renderField;
    realtimePreviewHooks.setRenderContextCurrent = setContextCurrent;
    realtimePreviewHooks.redrawRouteLines = redrawOtherRouteLines;
    realtimePreviewHooks.sequenceRenderActive = &sequenceRenderActive();
    realtimePreviewHooks.realtimePreviewActive = &previewOpen;
    realtimePreviewHooks.framePreparing = &framePreparing;
    realtimePreviewHooks.rereadCameraRange = [] { KST::cameraRangeStale = true; };
    realtimePreviewHooks.editorViewBack = editorViewBack;
}

int realtimePreviewIsOpen() { return previewOpen; }

void releaseRealtimePreviewWiring() {
    markersHidden = false;
    realtimePreviewHooks = RealtimePreviewHooks{};
    routeFrameState.realtimePreviewActive = 0;
}
