// frame_view.h: which view a frame renders, the editor's view or the view
// through the camera track. The frame's makers (the globe's camera, the
// animation's posing, the route line, the overlays, the timing) ask
// frameShowsCameraTrack() and never the side panel: the export, the stills and
// the realtime preview request the camera track for the frames they make, and
// the editor's own frames show the camera track while the Camera tab is open.
#pragma once

#include <cstdint>

enum class FrameView : uint8_t { Editor, CameraTrack };

// The side panel's tabs as ProjectHeader::sidePanelTab stores them.
enum SidePanelTab : int16_t { kTabRoute = 0, kTabObjects = 1, kTabTexts = 2, kTabCamera = 3 };
// The Camera tab is open; the editor's own frames then show the camera track.
bool cameraTabOpen();
// The side panel's painter (the editor's side panel sets it; null until the
// side panel exists): every folder that shows a change there calls it, the
// project files' load too.
extern void (*drawSidePanelHook)();

// The view of the frames made now: the latest running request's, else the editor's.
FrameView frameView();
// frameView() is the camera track.
inline bool frameShowsCameraTrack() { return frameView() == FrameView::CameraTrack; }
// The view of the editor's own frames: the camera track while the Camera tab is open.
FrameView editorFrameView();

// Frames made while a request lives show its view; requests nest, and the view
// before comes back when one ends. Made and ended on the thread that renders.
class FrameViewRequest {
public:
    explicit FrameViewRequest(FrameView view);
    ~FrameViewRequest();
    FrameViewRequest(const FrameViewRequest&) = delete;
    FrameViewRequest& operator=(const FrameViewRequest&) = delete;

private:
    int8_t kept_;   // the request before: -1 none, else its FrameView
};
