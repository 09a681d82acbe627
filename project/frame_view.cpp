/*
 * Picks the view of a frame: a running request's view wins, else the open side-panel tab decides.
 */
#include "project/frame_view.h"

#include "project/project.h"

namespace {
int8_t requestedView = -1;   // -1: no request runs
}  // namespace

void (*drawSidePanelHook)() = nullptr;

bool cameraTabOpen() { return projectHeader.sidePanelTab == kTabCamera; }

FrameView editorFrameView() { return cameraTabOpen() ? FrameView::CameraTrack : FrameView::Editor; }

FrameView frameView() { return requestedView < 0 ? editorFrameView() : FrameView(requestedView); }

// Keeps the old value before overwriting it, so nested requests must end in reverse order.
FrameViewRequest::FrameViewRequest(FrameView view) : kept_(requestedView) { requestedView = int8_t(view); }

FrameViewRequest::~FrameViewRequest() { requestedView = kept_; }
