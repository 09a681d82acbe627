// The undo step that Ctrl+Z shares with the toolbar's Undo button.
#include <algorithm>

#include "animation/animation.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "project/camera_key_view.h"
#include "project/project.h"
#include "undo/undo.h"

namespace {

// Undoes one edit and brings the tracks, timeline, side panel and preview into line with the
// result. The undo itself may open or close the camera tab, so the state before and after it picks
// one of four refresh paths, with a new layout when the tab changed.
KST::Itinerary* currentRouteObjectOrNull() { return routeObjects[currentRoute()]; }

}  // namespace

void undoLastEdit(int fromKeyboard) {
    const bool cameraBefore = cameraTabOpen();
    // Both values must be read before `undoStep`, which can change them.
    const int32_t countBefore = currentRouteWaypoints();
    if (fromKeyboard) KST::cameraRangeStale = true;
    undoStep();
    callService(projectServices().invalidateRouteGeometry);
    // Fewer than two points leave no track to calculate, so the timeline and camera steps are
    // skipped.
    if (currentRouteWaypoints() < 2) {
        // A route of one point has no line to show.
        if (KST::Itinerary* route = currentRouteObjectOrNull()) callService(projectServices().clearCurve, route);
        callService(projectServices().invalidatePreview);
        callService(drawSidePanelHook);
        return;
    }
    recalculateAllTracks();
    // The undo may have shortened the animation, so a frame beyond the new end moves back to it.
    currentFrame = std::min(currentFrame, totalAnimationFrames());
    redrawTimelineBar();
    if (KST::Itinerary* route = currentRouteObjectOrNull())
        callService(projectServices().selectControlPoint, route, currentWaypoint());
    const bool cameraAfter = cameraTabOpen();
    const bool countChanged = currentRouteWaypoints() != countBefore;
    if (cameraBefore && cameraAfter) {
        callService(drawSidePanelHook);
        callService(cameraKeyViewServices().showCurrentCameraKey);
        callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    } else if (cameraBefore) {
        // The camera tab has closed, so the controls and preview need their places again before
        // the repaint.
        relayoutEditor();
        repaintEditor();
        if (countChanged) startCameraFlight(0, 0, 0);
        callService(projectServices().invalidatePreview);
    } else if (cameraAfter) {
        relayoutEditor();
        // The keyboard path recalculates all tracks again after the new layout, whereas the
        // toolbar button has just the camera track regenerated.
        if (fromKeyboard)
            recalculateAllTracks();
        else
            callService(projectServices().regenerateCameraTrack);
        repaintEditor();
        callService(cameraKeyViewServices().showCurrentCameraKey);
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
        callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    } else {
        if (countChanged) startCameraFlight(0, 0, 0);
        callService(drawSidePanelHook);
    }
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    callService(drawSidePanelHook);
}
