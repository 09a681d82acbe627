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

// The route lines draw as the finished animation shows them while the dialog
// is open, and every field is posed as the camera track sees it, as a movie's
// frame is: the camera flies the track (the preview command puts the editor's
// view back afterwards).
void renderField(int32_t fieldIndex, int32_t flag) {
    routeFrameState.realtimePreviewActive = uint8_t(previewOpen != 0);
    const CameraViewRenderingHeld cameraView;
    renderFrameAt(fieldIndex, flag);
}

// The 3D view's context: current on the calling thread (1) or released (0).
void setContextCurrent(int32_t current) {
    KST::Earth* earth = KST::theEarth;
    if (!earth || !earth->mainView) return;
    osg::GraphicsContext* gc = earth->mainView->getCamera()->getGraphicsContext();
    if (!gc || !gc->valid()) return;
    if (current)
        gc->makeCurrent();
    else
        gc->releaseContext();
}

}  // namespace

void fillRealtimePreviewWiring() {
    RealtimePreviewHooks& k = realtimePreviewHooks;
    k.renderPreviewField = renderField;
    k.renderPreviewFrame = renderPreviewFrame;
    k.setRenderContextCurrent = setContextCurrent;
    k.redrawRouteLines = redrawOtherRouteLines;
    k.sequenceRenderActive = &sequenceRenderActive();
    k.realtimePreviewActive = &previewOpen;
    k.framePreparing = &framePreparing;
    k.rereadCameraRange = [] { KST::cameraRangeStale = true; };
}

int realtimePreviewIsOpen() { return previewOpen; }

void releaseRealtimePreviewWiring() {
    realtimePreviewHooks = RealtimePreviewHooks{};
    routeFrameState.realtimePreviewActive = 0;
}
