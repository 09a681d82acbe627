// The timeline row, the camera-key strip, the navigation mini-map and the
// lens table joined to the program: the shell's, the side panel's, the push
// buttons' and the undo history's entries, and what the timeline asks back
// (the key pictures' progress box among it).
#include "animation/animation.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "globe/earth.h"
#include "project/camera_key_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "editor/key_strip.h"
#include "editor/minimap.h"
#include "editor/timeline.h"
#include "undo/undo.h"

namespace {

// The 3D view's field of view from the project's lens choice.
void applyLensFieldOfView() {
    if (KST::theEarth) KST::theEarth->setFieldOfView(lensIndexToAngle(cameraFocalLengthIndex(projectHeader)));
}

}  // namespace

void fillTimelineWiring(ShellServices& s) {
    s.countSelectedCameraKeys = countSelectedCameraKeys;
    s.applyLensFieldOfView = applyLensFieldOfView;
}

void installTimelineWiring() {
    panelCommandServices.keyStripHitTest = keyStripHitTest;
    pushServices.lensIndexToAngle = [](int index) { return double(lensIndexToAngle(float(index))); };

    UndoServices undo = undoServices();
    fillTimelineUndoServices(undo);
    setUndoServices(undo);

    CameraKeyViewServices keys{};
    keys.showCurrentCameraKey = showCurrentCameraKey;
    fillKeyStripView(keys);
    setCameraKeyViewServices(keys);

    TimelineServices timeline{};
    timeline.markCameraRangeStale = [] { KST::cameraRangeStale = true; };
    timeline.refreshCameraPanel = refreshCameraPanelOfPage;
    timeline.attributeCopyHoldsCameraKey = [] { return askService(0, shellServices.attributeCopyKind) == 2; };
    setTimelineServices(timeline);
}

void releaseTimelineWiring() {
    setTimelineServices(TimelineServices{});
    setCameraKeyViewServices(CameraKeyViewServices{});
}
